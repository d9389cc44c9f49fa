// What the map scene hands the home elements beside the screen state.

// A patrol marker's tag at its stage position (units).
export interface PatrolTag {
  id: string;
  text: string;
  x: number;
  y: number;
  opacity: number;
  chased: boolean;
}
