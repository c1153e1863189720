// Decoded pictures fetched from the simulator (textures, rendered text), keyed by URL.
// A bounded number of downloads run at once; the newest requests win when the queue is
// long, because a scene that changes fast only needs what it shows now. Finished pictures
// are kept in least-recently-used order up to a limit.

const RETRY_FAILED_MS = 3000;
const QUEUE_LIMIT = 256;

export class ImageCache {
  /**
   * @param {object} options
   * @param {number} options.limit         pictures kept
   * @param {number} options.parallel      downloads at once
   * @param {(res: Response) => object} [options.extra]  values read from the reply headers
   * @param {() => void} options.onLoad    called when a picture becomes available
   */
  constructor({ limit, parallel, extra = () => ({}), onLoad }) {
    this.limit = limit;
    this.parallel = parallel;
    this.extra = extra;
    this.onLoad = onLoad;
    this.entries = new Map();
    this.queue = [];
    this.running = 0;
  }

  /** The ready entry {image, width, height, ...extra} for url, or null (loading starts). */
  get(url) {
    const entry = this.entries.get(url);
    if (entry === undefined) {
      this._enqueue(url);
      return null;
    }
    if (entry.image) {
      // refresh recency
      this.entries.delete(url);
      this.entries.set(url, entry);
      return entry;
    }
    if (entry.failedAt && performance.now() - entry.failedAt > RETRY_FAILED_MS) {
      this.entries.delete(url);
      this._enqueue(url);
    }
    return null;
  }

  _enqueue(url) {
    this.entries.set(url, { image: null, failedAt: 0 });
    this.queue.push(url);
    if (this.queue.length > QUEUE_LIMIT) this.entries.delete(this.queue.shift());
    this._pump();
  }

  _pump() {
    while (this.running < this.parallel && this.queue.length) {
      this.running++;
      this._load(this.queue.pop()).finally(() => {
        this.running--;
        this._pump();
      });
    }
  }

  async _load(url) {
    const entry = this.entries.get(url);
    if (!entry) return;
    try {
      const res = await fetch(url);
      if (!res.ok) throw new Error(`HTTP ${res.status}`);
      const extra = this.extra(res);
      const image = await createImageBitmap(await res.blob());
      Object.assign(entry, extra, { image, width: image.width, height: image.height });
      this._evict();
      this.onLoad();
    } catch {
      entry.failedAt = performance.now();
    }
  }

  _evict() {
    for (const [url, entry] of this.entries) {
      if (this.entries.size <= this.limit) break;
      if (entry.image) this.entries.delete(url);
    }
  }
}
