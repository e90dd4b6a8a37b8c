import react from "@vitejs/plugin-react";
import { availableParallelism } from "node:os";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";
import { CONTENT_POLICY } from "./content-policy.ts";

const repoRoot = fileURLToPath(new URL("..", import.meta.url));

// Only the built page carries the policy: the dev server's hot reload needs a websocket.
function contentPolicyMeta(): Plugin {
  return {
    name: "zarn-content-policy",
    apply: "build",
    transformIndexHtml: () => [
      { tag: "meta", attrs: { "http-equiv": "Content-Security-Policy", content: CONTENT_POLICY }, injectTo: "head" },
    ],
  };
}

// Chunks the page asks for at start, fetched beside the entry so that none waits on a
// request of its own. The bridge's invoker, for the workspace load the entry sends, is
// small and parsed at once. The app is only fetched: the native side answers the load on
// the thread that serves files, so asked for later it would come after the answer, and
// parsed at once it would hold back the entry that sends the load.
const PRELOADED: Record<string, "modulepreload" | "preload"> = {
  "/src/plugins/invoker.ts": "modulepreload",
  "/src/app/start.tsx": "preload",
};

function preloadStartChunks(): Plugin {
  return {
    name: "zarn-preload-start-chunks",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, context) {
        return Object.values(context.bundle ?? {}).flatMap((chunk) => {
          if (chunk.type !== "chunk") return [];
          const entry = Object.keys(PRELOADED).find((name) => chunk.facadeModuleId?.endsWith(name));
          if (!entry) return [];
          const href = `./${chunk.fileName}`;
          const link =
            PRELOADED[entry] === "modulepreload"
              ? { rel: "modulepreload", crossorigin: true, href }
              : { rel: "preload", as: "script", crossorigin: true, href };
          // Its styles too: the chunk's import waits for them.
          const styles = [...(chunk.viteMetadata?.importedCss ?? [])].map((css) => ({
            tag: "link",
            attrs: { rel: "stylesheet", crossorigin: true, href: `./${css}` },
            injectTo: "head" as const,
          }));
          return [{ tag: "link", attrs: link, injectTo: "head" as const }, ...styles];
        });
      },
    },
  };
}

export default defineConfig({
  base: "./",
  plugins: [react(), contentPolicyMeta(), preloadStartChunks()],
  server: {
    host: "127.0.0.1",
    port: 1430,
    strictPort: true,
    // base-agents.json lives in the native tree, one level up.
    fs: { allow: [repoRoot] },
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // Fonts stay files rather than data URLs; the policy admits both.
    assetsInlineLimit: 0,
  },
  test: {
    include: ["tests/**/*.test.ts", "tests/**/*.test.tsx"],
    environment: "node",
    restoreMocks: true,
    // A loaded machine (CI builds in parallel) must not turn slow renders into failures.
    testTimeout: 30000,
    setupFiles: ["tests/setup.ts"],
    // Threads start and import faster than forks, and the main process spends much of a run
    // transforming files rather than waiting: one worker per core was measured to leave a
    // two-core machine half idle, one more than the cores keeps it busy.
    pool: "threads",
    maxWorkers: availableParallelism() + 1,
  },
});
