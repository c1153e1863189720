// 32-bit ARGB colours of the HUD as canvas styles. Scenes reuse a handful of colours, so
// the strings are cached instead of being rebuilt for every object of every frame.

const cache = new Map();
const CACHE_LIMIT = 4096;

export function argbCss(argb) {
  const key = argb >>> 0;
  let css = cache.get(key);
  if (css === undefined) {
    if (cache.size >= CACHE_LIMIT) cache.clear();
    const a = ((key >>> 24) & 0xff) / 255;
    css = `rgba(${(key >>> 16) & 0xff},${(key >>> 8) & 0xff},${key & 0xff},${a})`;
    cache.set(key, css);
  }
  return css;
}

/** The colour darkened by a 0..255 shade (flat-shaded mesh triangles). */
export function shadedCss(argb, shade) {
  const k = Math.max(0, Math.min(255, shade)) / 255;
  const scale = (v) => Math.round(v * k);
  const a = (argb >>> 24) & 0xff;
  const rgb = (scale((argb >>> 16) & 0xff) << 16) | (scale((argb >>> 8) & 0xff) << 8) | scale(argb & 0xff);
  return argbCss(((a << 24) | rgb) >>> 0);
}
