// The pictures the build makes from one of the assets (scripts/page_pictures.mjs): the address of
// the one made, empty outside the build.
declare module '*.jpg?toned' {
  const address: string;
  export default address;
}
