// "Export video": the loaded log as an MP4 made by the simulator (POST
// /api/replay/export_video), downloaded once it is whole.
import { notify } from '../core/notify.js';

const FPS = 30;

/** The file name the simulator gives in Content-Disposition, else one of our own. */
function fileName(res, logName) {
  const given = /filename="([^"]+)"/.exec(res.headers.get('content-disposition') ?? '');
  return given ? given[1] : `${(logName ?? 'session').replace(/\.txt$/, '')}.mp4`;
}

async function failure(res) {
  try {
    return (await res.json()).detail ?? `HTTP ${res.status}`;
  } catch {
    return `HTTP ${res.status}`;
  }
}

/**
 * @param {HTMLButtonElement} button
 * @param {() => string|null} logName  the loaded log's name
 * @param {(busy: boolean) => void} setBusy  told when an export starts and ends
 */
export function bindExportVideo(button, logName, setBusy) {
  button.addEventListener('click', async () => {
    setBusy(true);
    try {
      const res = await fetch('/api/replay/export_video', {
        method: 'POST', cache: 'no-store', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ fps: FPS }),
      });
      if (!res.ok) {
        notify(`The video could not be made (${await failure(res)})`, 'error');
        return;
      }
      const link = document.createElement('a');
      link.href = URL.createObjectURL(await res.blob());
      link.download = fileName(res, logName());
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      notify(`Saved ${link.download}`, 'ok');
    } catch (err) {
      notify(`The video could not be made (${err.message})`, 'error');
    } finally {
      setBusy(false);
    }
  });
}
