import react from "@vitejs/plugin-react";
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

// The bridge's invoker is its own small chunk, loaded on the page's first call, which is
// the workspace load at start: fetched beside the main script, it is there when asked for.
function preloadInvoker(): Plugin {
  return {
    name: "zarn-preload-invoker",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, context) {
        const chunk = Object.values(context.bundle ?? {}).find(
          (item) => item.type === "chunk" && item.facadeModuleId?.endsWith("/src/shell/invoker.ts"),
        );
        if (!chunk) return [];
        return [{ tag: "link", attrs: { rel: "modulepreload", crossorigin: true, href: `./${chunk.fileName}` }, injectTo: "head" }];
      },
    },
  };
}

export default defineConfig({
  base: "./",
  plugins: [react(), contentPolicyMeta(), preloadInvoker()],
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
  },
});
