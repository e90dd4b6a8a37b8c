// Every face of the page's fonts, asked for once the first screen is up. A face loads when text
// first needs it, and its arrival lays the whole page out again: a screen whose weight no
// screen before it used (the calendar's blocks) was laid out twice on its first switch.
const FACES = [
  "400 16px 'DM Sans'",
  "500 16px 'DM Sans'",
  "600 16px 'DM Sans'",
  "500 16px Manrope",
  "600 16px Manrope",
  "700 16px Manrope",
  "800 16px Manrope",
];

/** Loads the faces the screens use; resolves when all are in (or failed: the fallback stands). */
export function loadFaces(fonts: FontFaceSet | undefined = typeof document === "undefined" ? undefined : document.fonts): Promise<void> {
  if (!fonts) return Promise.resolve();
  return Promise.all(FACES.map((face) => fonts.load(face).catch(() => []))).then(() => undefined);
}
