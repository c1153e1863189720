// Text objects are drawn from pictures the simulator renders with the glasses' own fonts
// (/text/{fontSlot}); the reply headers say where the picture sits relative to the object.
// The picture is asked for in the opaque colour and faded by the canvas: the simulator
// scales every channel of a glyph pixel by its coverage, alpha included, so this gives the
// same pixels, and a text whose alpha is animated needs one picture instead of one a frame.
import { ImageCache } from './image_cache.js';

const offset = (res, name) => Number(res.headers.get(name)) || 0;

export class TextImages {
  constructor(onLoad) {
    this.cache = new ImageCache({
      limit: 1024,
      parallel: 6,
      extra: (res) => ({ dx: offset(res, 'X-Text-Offset-X'), dy: offset(res, 'X-Text-Offset-Y') }),
      onLoad,
    });
    // per object: the request its current text needs, and the picture drawn last, which
    // stays up while a changed text (or colour) is being fetched so nothing flickers
    this.requests = new Map();
    this.shown = new Map();
  }

  _url(o) {
    let r = this.requests.get(o.id);
    const color = (o.color | 0xff000000) >>> 0;
    if (!r || r.text !== o.text || r.font !== o.fontSlot || r.scale !== o.textScale || r.align !== o.textAlign || r.color !== color) {
      r = {
        text: o.text, font: o.fontSlot, scale: o.textScale, align: o.textAlign, color,
        url: `/text/${o.fontSlot}?t=${encodeURIComponent(o.text)}&s=${o.textScale}&a=${o.textAlign}&c=${color}`,
      };
      this.requests.set(o.id, r);
    }
    return r.url;
  }

  /** {image, dx, dy} for a text object, or null while nothing can be shown yet. */
  lookup(o) {
    const entry = this.cache.get(this._url(o));
    if (entry) {
      this.shown.set(o.id, entry);
      return entry;
    }
    return this.shown.get(o.id) ?? null;
  }
}
