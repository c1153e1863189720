// Object type numbers of the glasses' draw objects, and the names the panels show.

export const T = Object.freeze({
  INVALID: 0, CLIP: 1, MASK_ROUND: 3, TEXT: 4, RECT: 5, RECT_FILLED: 6, ELLIPSE: 7,
  ELLIPSE_FILLED: 8, ARC: 9, PATH: 10, POLY_TRI: 11, POLY_STRIP: 12, POLY_FAN: 13,
  POINT_3D: 14, LINE_3D: 15, MESH_3D: 16, LIGHT_3D: 17,
});

const NAMES = Object.fromEntries(Object.entries(T).map(([name, value]) => [value, name]));

export const typeName = (type) => NAMES[type] ?? `TYPE_${type}`;

/** Texture slot value meaning "no texture". */
export const NO_SLOT = 127;
