import { defineConfig } from 'vite';
import preact from '@preact/preset-vite';
import tailwindcss from '@tailwindcss/vite';
import { readFileSync } from 'node:fs';
import { embeddedFiles } from './embedded-files.js';

// The program embeds exactly six files: index.html, one main script, the three
// plug-in bindings (each its own dynamically imported chunk) and one style sheet.
// The page's content-security policy admits no inline script, so Vite's inline
// module-preload polyfill stays off.
const fileName = 'assets/index-[hash]';

// The version the page shows is the program's own, read from its configuration.
const { version } = JSON.parse(readFileSync(new URL('../config/app.json', import.meta.url), 'utf8'));

export default defineConfig({
  plugins: [preact(), tailwindcss(), embeddedFiles()],
  define: { __TAVRENOK_VERSION__: JSON.stringify(version) },
  publicDir: false,
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    cssCodeSplit: false,
    modulePreload: false,
    assetsInlineLimit: 0,
    reportCompressedSize: false,
    rollupOptions: {
      output: {
        entryFileNames: `${fileName}.js`,
        chunkFileNames: `${fileName}.js`,
        assetFileNames: `${fileName}[extname]`,
      },
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['tests/**/*.test.{js,jsx}'],
  },
});
