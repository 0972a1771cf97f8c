import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';

// The program embeds the build output as it is, so the build fails unless it is
// exactly the page, four scripts and one style sheet; it prints their Brotli size,
// the figure the program's embedded tables grow by.

const expected = { html: 1, js: 4, css: 1 };

function filesUnder(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? filesUnder(join(folder, entry.name)) : [join(folder, entry.name)],
  );
}

export function checkEmbeddedFiles(outDir) {
  const files = filesUnder(outDir).map((file) => relative(outDir, file));
  const counts = { html: 0, js: 0, css: 0 };
  for (const file of files) {
    const kind = file.split('.').pop();
    const named = file === 'index.html' || /^assets\/index-[\w-]{8}\.(js|css)$/.test(file);
    if (!named || !(kind in counts)) throw new Error(`unexpected file in the build output: ${file}`);
    counts[kind] += 1;
  }
  for (const [kind, count] of Object.entries(expected)) {
    if (counts[kind] !== count) throw new Error(`expected ${count} .${kind} file(s), the build wrote ${counts[kind]}`);
  }

  let raw = 0;
  let stored = 0;
  const lines = files.sort().map((file) => {
    const bytes = readFileSync(join(outDir, file));
    const packed = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    raw += bytes.length;
    stored += packed;
    return `  /${file}  ${bytes.length} bytes, ${packed} stored`;
  });
  return [...lines, `  six files: ${raw} bytes, ${stored} bytes stored as Brotli streams`].join('\n');
}

export function embeddedFiles() {
  let outDir;
  return {
    name: 'tavrenok-embedded-files',
    apply: 'build',
    configResolved(config) {
      outDir = join(config.root, config.build.outDir);
    },
    closeBundle() {
      console.log(checkEmbeddedFiles(outDir));
    },
  };
}
