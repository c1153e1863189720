// Viewer mode: while real glasses are mirrored into the simulator, the server refuses the
// manual controls that would contradict them. The page says so instead of letting them fail.

export class LockGuard {
  /**
   * @param {HTMLElement} banner  the explanation at the top of the page
   * @param {HTMLElement} pill    a reminder beside the HUD, which stays in view
   */
  constructor(banner, pill) {
    this.banner = banner;
    this.pill = pill;
    this.locked = false;
  }

  update(stats) {
    const locked = stats.viewerMode === true;
    if (locked === this.locked) return;
    this.locked = locked;
    this.banner.hidden = !locked;
    this.pill.hidden = !locked;
    for (const el of document.querySelectorAll('[data-lockable]')) {
      el.disabled = locked;
      el.title = locked ? 'Locked while real glasses are mirrored (viewer mode)' : '';
    }
  }
}
