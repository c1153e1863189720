// Dashboard entry: wires the scene feed to the HUD renderer, the panels and the controls.
import { byId } from './core/dom.js';
import { SceneFeed } from './feed/scene_feed.js';
import { LogFeed } from './feed/log_feed.js';
import { HudRenderer } from './hud/renderer.js';
import { HudStage } from './hud/stage.js';
import { HudBackground } from './hud/background.js';
import { bindHudPointer } from './hud/pointer.js';
import { hudNote, showHudNote } from './hud/hud_note.js';
import { StatusPanel } from './panels/status_panel.js';
import { ObjectsPanel } from './panels/objects_panel.js';
import { CachePanel } from './panels/cache_panel.js';
import { UploadsPanel } from './panels/uploads_panel.js';
import { AnimatorsPanel } from './panels/animators_panel.js';
import { LogPanel } from './panels/log_panel.js';
import { RecordingPanel } from './panels/recording_panel.js';
import { ReplayPanel } from './panels/replay_panel.js';
import { LockGuard } from './controls/lock.js';
import { PowerControls } from './controls/power_controls.js';
import { BatteryControls } from './controls/battery_controls.js';
import { bindTouchButtons } from './controls/touch_controls.js';
import { HeadControls } from './controls/head_controls.js';
import { GazeControls } from './controls/gaze_controls.js';
import { AudioControls } from './controls/audio_controls.js';
import { LinkControls } from './controls/link_controls.js';
import { FirmwareControls } from './controls/firmware_controls.js';
import { SceneControls } from './controls/scene_controls.js';
import { bindSavePicture } from './controls/picture_controls.js';

const PANEL_MS = 250;
const release = window.__SIM_UI_RELEASE__ === true;
document.body.classList.toggle('release', release);

// ---- HUD: the newest document is parsed and drawn once per animation frame

const canvas = byId('hud-canvas');
const frame = byId('hud-frame');
const renderer = new HudRenderer(canvas, () => requestDraw());
const stage = new HudStage(canvas, () => requestDraw());
const background = new HudBackground(frame, byId('bg-select'), byId('camera-bg'), byId('video-bg'), byId('hud-hint'));
const note = byId('hud-note');

let latestText = null;
let doc = null;
let dirty = false;
let scheduled = false;
const feedStats = { state: 'connecting', fps: 0, count: 0 };

function schedule() {
  if (scheduled) return;
  scheduled = true;
  requestAnimationFrame(drawFrame);
}

function requestDraw() {
  dirty = true;
  schedule();
}

function drawFrame() {
  scheduled = false;
  if (latestText !== null) {
    try {
      doc = JSON.parse(latestText);
      dirty = true;
    } catch {
      // a broken document is skipped; the next one replaces it
    }
    latestText = null;
  }
  if (doc && dirty) {
    dirty = false;
    renderer.draw(doc);
  }
}

const feed = new SceneFeed(
  (text) => {
    latestText = text;
    feedStats.count++;
    schedule();
  },
  (state) => {
    feedStats.state = state;
    const pill = byId('feed-state');
    pill.textContent = { connecting: 'Connecting…', live: 'HUD live', polling: 'HUD polling', offline: 'Simulator offline' }[state];
    pill.dataset.state = state === 'live' ? 'ok' : state === 'offline' ? 'bad' : 'warn';
  },
);

// ---- controls

const lock = new LockGuard(byId('lock-banner'), byId('lock-pill'));
const power = new PowerControls({ button: byId('power-button'), display: byId('toggle-display'), off: byId('power-off'), on: byId('power-on') });
const battery = new BatteryControls({
  level: byId('battery-level'), levelOut: byId('battery-value'), charging: byId('battery-charging'),
  ambient: byId('ambient-level'), ambientOut: byId('ambient-value'),
});
bindTouchButtons(byId('touch-buttons'));
const head = new HeadControls({
  yaw: byId('head-yaw'), pitch: byId('head-pitch'), roll: byId('head-roll'),
  outputs: { yaw: byId('yaw-value'), pitch: byId('pitch-value'), roll: byId('roll-value') },
  reset: byId('head-reset'), note: byId('head-note'),
});
const gaze = new GazeControls(byId('gaze-marker'), byId('eye-blink'), stage);
bindHudPointer(frame, stage, gaze, head);
const audio = new AudioControls({
  gain: byId('mic-gain'), gainOut: byId('mic-gain-value'), mode: byId('echo-mode'),
  delay: byId('echo-delay'), strength: byId('echo-strength'), note: byId('audio-note'),
});
new LinkControls({
  profile: byId('link-profile'), profileFacts: byId('link-profile-facts'), dropDelay: byId('link-drop-delay'),
  drop: byId('link-drop'), state: byId('link-state'), toGlasses: byId('link-to-glasses'), toPhone: byId('link-to-phone'),
});
const firmware = new FirmwareControls({ form: byId('fw-form'), version: byId('fw-version'), error: byId('fw-error'), failOta: byId('fail-ota') });
const scene = new SceneControls({ clipping: byId('clipping-toggle'), clear: byId('clear-scene') });
bindSavePicture(byId('save-picture'), background, canvas);

// ---- panels

const status = new StatusPanel();

function replayPanels() {
  const replay = new ReplayPanel({
    play: byId('replay-play'), stepBack: byId('replay-step-back'), stepForward: byId('replay-step-forward'),
    close: byId('replay-close'), exportVideo: byId('replay-export'), speed: byId('replay-speed'), seek: byId('replay-seek'), position: byId('replay-position'),
    name: byId('replay-name'), commands: byId('replay-commands'), follow: byId('replay-follow'), filter: byId('replay-filter'),
  });
  const recording = new RecordingPanel(
    { toggle: byId('record-toggle'), active: byId('record-active'), refresh: byId('record-refresh'), list: byId('log-files') },
    (file) => replay.load(file),
  );
  return [recording, replay];
}

const devPanels = release ? [] : [
  new ObjectsPanel(byId('object-list'), byId('object-more'), renderer.focused, requestDraw),
  new CachePanel({ images: byId('cache-images'), fonts: byId('cache-fonts'), renderButton: byId('render-cache'), openButton: byId('open-cache') }),
  new UploadsPanel(byId('upload-list')),
  new AnimatorsPanel(byId('animator-rows')),
  ...replayPanels(),
];
const log = new LogPanel({
  list: byId('log-lines'), filter: byId('log-filter'), follow: byId('log-follow'),
  clear: byId('log-clear'), count: byId('log-count'), state: byId('log-state'),
});

let lastCount = 0;
let lastTick = performance.now();
setInterval(() => {
  const now = performance.now();
  feedStats.fps = Math.round(((feedStats.count - lastCount) * 1000) / (now - lastTick));
  lastCount = feedStats.count;
  lastTick = now;
  if (!doc) return;
  const stats = doc.stats ?? {};
  status.update(doc, feedStats);
  lock.update(stats);
  power.update(stats);
  battery.update(stats);
  head.update(stats);
  gaze.update(doc);
  audio.update(stats);
  scene.update(stats);
  background.update(stats, status.devices);
  showHudNote(note, hudNote(doc));
  for (const panel of devPanels) panel.update(doc);
}, PANEL_MS);

feed.start();
new LogFeed((line) => log.add(line), (connected) => log.setConnected(connected)).start();
audio.load();
firmware.load();
