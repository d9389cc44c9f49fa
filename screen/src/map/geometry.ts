// Where things are: world metres of the game map, pixels of our map picture, the kilometre grid,
// the design frame the scene is drawn in, and the camera that moves over the picture.

export const WORLD = 15360;
export const MPP = 4;
export const X0 = 400;
export const ZTOP = 11520;
export const MAP_W = 2200;
export const MAP_H = 1260;
// The picture pixels of the first grid lines; a square is 1 km, 250 picture pixels.
export const GRID_X0 = 150;
export const GRID_Y0 = 40;
export const GRID_STEP = 1000 / MPP;

// Everything is drawn on a stage 1600 units wide; the picture point under the camera sits at its
// design point.
export const DESIGN_W = 1600;
export const DESIGN_CENTRE = { x: 800, y: 450 } as const;
export const HOME_CAMERA = { cx: 1110, cy: 600 } as const;
export const TARGET = { px: 1212, py: 678 } as const;
export const SQUARE_W = 180;
export const SQUARE_H = 108;

export type PlaceType = 'City' | 'Village' | 'Local' | 'Camp' | 'Hill' | 'Marine' | 'Ruin';

export interface Place {
  ru: string;
  en: string;
  type: PlaceType;
  x: number;
  z: number;
  key: string;
  px: number;
  py: number;
  h: number;
}

export interface Point {
  x: number;
  y: number;
}

export interface Camera {
  cx: number;
  cy: number;
  s: number;
}

export function mapPixel(x: number, z: number): Point {
  return { x: (x - X0) / MPP, y: (ZTOP - z) / MPP };
}

export function worldPoint(px: number, py: number): { x: number; z: number } {
  return { x: Math.round(X0 + MPP * px), z: Math.round(ZTOP - MPP * py) };
}

function twoDigits(n: number): string {
  return String(n).padStart(2, '0');
}

// Rows count from the north edge of the world.
export function squareName(x: number, z: number): string {
  return twoDigits(Math.floor(x / 1000)) + twoDigits(Math.floor((WORLD - z) / 1000));
}

// The grid cell of a picture pixel, counted from the first grid lines.
export function gridCell(px: number, py: number): { col: number; row: number } {
  return { col: Math.floor((px - GRID_X0) / GRID_STEP), row: Math.floor((py - GRID_Y0) / GRID_STEP) };
}

export const TARGET_CELL = gridCell(TARGET.px, TARGET.py);

// Design height of a window; 900 while the window has no width yet.
export function designHeight(width: number, height: number): number {
  return width > 0 ? (height * DESIGN_W) / width : 900;
}

// The camera swings slowly about its home and passes it exactly as the entry ends; still scenes
// keep it at home. With `pixel` (design units to a window pixel) it stands on whole pixels of the
// window: the map under it then moves a pixel at a time, with no frames in between.
export function camera(t: number, E: number, still: boolean, pixel = 0): Camera {
  const d = still ? 0 : Math.sin((t - E) / 60);
  const at = (d: number) => ({ cx: HOME_CAMERA.cx + 25 * d, cy: HOME_CAMERA.cy + 150 * d });
  if (!(pixel > 0)) return { ...at(d), s: 1 };
  // On whole pixels each step repaints the whole view: the drift is taken where its vertical
  // position (six times the faster of the two) lands on a pixel, so that a step across moves with
  // a step down rather than as a repaint of its own.
  const snap = (c: number, centre: number) => centre - Math.round((centre - c) / pixel) * pixel;
  const cy = snap(at(d).cy, DESIGN_CENTRE.y);
  return { cx: snap(at((cy - HOME_CAMERA.cy) / 150).cx, DESIGN_CENTRE.x), cy, s: 1 };
}

export function toDesign(cam: Camera, px: number, py: number): Point {
  return { x: DESIGN_CENTRE.x + cam.s * (px - cam.cx), y: DESIGN_CENTRE.y + cam.s * (py - cam.cy) };
}

export function toMap(cam: Camera, x: number, y: number): Point {
  return { x: cam.cx + (x - DESIGN_CENTRE.x) / cam.s, y: cam.cy + (y - DESIGN_CENTRE.y) / cam.s };
}

// The target square's frame, in design units, where the camera puts it now.
export function squareFrame(cam: Camera): { x: number; y: number; w: number; h: number } {
  const c = toDesign(cam, TARGET.px, TARGET.py);
  return { x: c.x - SQUARE_W / 2, y: c.y - SQUARE_H / 2, w: SQUARE_W, h: SQUARE_H };
}

// Picture lines of the grid that cross the span [from, to] of one axis.
export function gridLines(first: number, from: number, to: number): number[] {
  const lines: number[] = [];
  for (let k = Math.ceil((from - first) / GRID_STEP); first + k * GRID_STEP <= to; k += 1) {
    lines.push(first + k * GRID_STEP);
  }
  return lines;
}

function tenth(v: number): number {
  return Math.round(v * 10) / 10;
}

type Row = [ru: string, en: string, type: PlaceType, x: number, z: number, key: string, h: number];

const ROWS: Row[] = [
  ["Старый Собор", "Staryy Sobor", 'City', 6114, 7849, "Settlement_StarySobor", 303.3],
  ["Выбор", "Vybor", 'City', 3909.8, 9019.6, "Settlement_Vybor", 312.2],
  ["Новый Собор", "Novyy Sobor", 'Village', 7123.6, 7774.6, "Settlement_NovySobor", 294.5],
  ["Кабанино", "Kabanino", 'Village', 5300.7, 8645.9, "Settlement_Kabanino", 334.7],
  ["Гуглово", "Guglovo", 'Village', 8445, 6579, "Settlement_Guglovo", 358.8],
  ["Гришино", "Grishino", 'Village', 5980, 10257, "Settlement_Grishino", 272.8],
  ["Рогово", "Rogovo", 'Village', 4802, 6748, "Settlement_Rogovo", 268.6],
  ["Пустошка", "Pustoshka", 'Village', 3137.9, 7890.9, "Settlement_Pustoshka", 305.7],
  ["Мышкино", "Myshkino", 'Village', 2048, 7258, "Settlement_Myshkino", 248.2],
  ["Лопатино", "Lopatino", 'Village', 2801, 10029, "Settlement_Lopatino", 273.5],
  ["Вавилово", "Vavilovo", 'Village', 2263, 11103, "Settlement_Vavilovo", 267.2],
  ["Богатырка", "Bogatyrka", 'Village', 1453.6, 8870.9, "Settlement_Bogatyrka", 302.9],
  ["Заболотье", "Zabolote", 'Village', 1256.9, 9993.3, "Settlement_Zabolotye", 340],
  ["Галкино", "Galkino", 'Local', 1102.7, 8798.3, "Settlement_Galkino", 274.9],
  ["Ромашка", "Romashka", 'Camp', 8177.6, 10980.3, "Camp_Romashka", 257.2],
  ["Надежда", "Nadezhda", 'Camp', 7280, 7014.4, "Camp_Nadezhda", 257.5],
  ["Металлург", "Metallurg", 'Camp', 1035.4, 6677.4, "Camp_Metalurg", 159.5],
  ["Дишина", "Dishina", 'Local', 4618, 7821, "Local_Dichina", 313],
  ["Старые луга", "Starye Luga", 'Local', 6919, 8995, "Local_Staryeluga", 368.7],
  ["Черный лес", "Chernyy Les", 'Local', 9031, 7803, "Local_Chernyles", 287.5],
  ["Алтар", "Altar", 'Hill', 8143.4, 9159.7, "Hill_Altar", 476],
  ["Радио Зенит", "Radio Zenit", 'Local', 8080, 9341.7, "Local_RadioZenit", 458.6],
  ["Вересник", "Veresnik", 'Hill', 4440.2, 8070.5, "Hill_Veresnik", 337.1],
  ["Поп Иван", "Pop Ivan", 'Hill', 6420.3, 6570.7, "Hill_PopIvan", 384.6],
  ["Лесной хребет", "Lesnoy Khrebet", 'Local', 8122.8, 7815.5, "Local_Lesnoykhrebet", 447],
  ["Пруд", "Prud", 'Marine', 6611, 9308.6, "Marine_Prud", 335.7],
  ["Сосновый перевал", "Sosnovyy Pereval", 'Local', 2687.4, 6590.3, "Local_Sosnovypereval", 338],
  ["Адамовка", "Adamovka", 'Local', 5340.7, 11380, "Local_Adamovka", 253.3],
  ["Шишок", "Shishok", 'Hill', 3559.3, 9422.3, "Hill_Shishok", 341.9],
  ["Калинка", "Kalinka", 'Local', 3346.5, 11292.1, "Local_Kalinka", 292.2],
  ["Крона", "Krona", 'Ruin', 1493, 9270.3, "Ruin_Krona", 290.5],
  ["Ростоки", "Rostoki", 'Local', 744.5, 8647.9, "Local_Rostoki", 204.1],
  ["Дубник", "Dubnik", 'Local', 3298.3, 10330.9, "Local_Dubnik", 358.1],
  ["Дажбог", "Dazhbog", 'Hill', 6581, 8590, "Local_Dazhbog", 388.9],
  ["Вербник", "Verbnik", 'Marine', 4414.9, 9103, "Marine_Verbnik", 326.1],
  ["Гномский замок", "Gnomskiy Zamok", 'Ruin', 7446.9, 9097.2, "Ruin_Gnomovzamok", 405.5],
  ["Глаза", "Glaza", 'Marine', 7383, 9320, "Marine_Glaza", 385.8],
  ["Матвеево", "Matveevo", 'Local', 4281, 7380, "Local_Matveyevo", 289.9],
  ["Котька", "Kotka", 'Local', 5873.7, 6883.2, "Local_Kotka", 338.7],
  ["Коман", "Koman", 'Hill', 1660.7, 7415.7, "Hill_Koman", 310],
  ["военная база", "Voennaya Baza", 'Local', 4497, 8291, "Local_MB_VMC", 315],
  ["Авиационная база Выбор", "Aviatsionnaya Baza Vybor", 'Local', 4428, 10179, "Local_AF_Vybor", 339.2],
];

export const PLACES: readonly Place[] = ROWS.map(([ru, en, type, x, z, key, h]) => {
  const p = mapPixel(x, z);
  return { ru, en, type, x, z, key, px: tenth(p.x), py: tenth(p.y), h };
});

// The guarded airfield's mark: "Aviatsionnaya Baza Vybor".
export const NWAF: Point = { x: 1007, y: 335.2 };

export interface MapGeometry {
  mpp: number;
  x0: number;
  ztop: number;
  w: number;
  h: number;
  nwaf: Point;
  places: readonly Place[];
}

export const GEOMETRY: MapGeometry = { mpp: MPP, x0: X0, ztop: ZTOP, w: MAP_W, h: MAP_H, nwaf: NWAF, places: PLACES };
