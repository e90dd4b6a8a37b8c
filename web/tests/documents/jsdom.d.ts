// The part of jsdom's API the page-script tests use (the package ships no types).
declare module "jsdom" {
  export class JSDOM {
    constructor(
      html: string,
      options?: { runScripts?: "dangerously"; url?: string; beforeParse?: (window: Window & typeof globalThis) => void },
    );
    readonly window: Window & typeof globalThis;
  }
}
