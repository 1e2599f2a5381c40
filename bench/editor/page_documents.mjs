// What the Editor page benchmarks share: the documents they open, the open's timing and the medians they print.
import { startPlain } from '../../e2e/lib/program.mjs'
import { waitFor } from '../../e2e/lib/wait.mjs'
import { SHOWN_AREA, storedList } from '../../e2e/lib/editor_page.mjs'

// A document repeated to `bytes`, ending in a line with `marker`: "mixed" blocks of a heading, a paragraph, a
// list, a table and code, or "prose", headings and paragraphs only.
export function markdown(kind, bytes, marker) {
  const prose = ['## A section heading', '', 'A paragraph with **bold**, *italic* and a few words more. 一行中文文字。'.repeat(4), '', ''].join('\n')
  const mixed = [
    '## A section heading',
    '',
    'A paragraph with **bold**, *italic*, `code` and a [link](https://example.invalid/). 一行中文文字。',
    '',
    '- first item',
    '- second item with `code`',
    '',
    '| a | b |',
    '| --- | --- |',
    '| 1 | 2 |',
    '',
    '```js',
    'const answer = 42',
    '```',
    '',
    '',
  ].join('\n')
  const block = kind === 'prose' ? prose : mixed
  return block.repeat(Math.ceil(bytes / Buffer.byteLength(block))).slice(0, bytes - marker.length - 2) + `\n${marker}\n`
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b)
  const middle = Math.floor(sorted.length / 2)
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2
}

export function summary(values) {
  return `median ${median(values).toFixed(0)} ms (min ${Math.min(...values).toFixed(0)}, max ${Math.max(...values).toFixed(0)}, n ${values.length})`
}

// In a script run in the page: whenShown(marker, then) runs `then` after the first frame in which the component
// shows `marker` in its last block (the last block only: reading the whole text of a large document would cost
// more than what is measured).
export const WHEN_SHOWN = `
  const whenShown = (marker, then) => {
    const lastBlock = () => (${SHOWN_AREA})?.lastElementChild?.textContent ?? '';
    const check = () => {
      if (lastBlock().includes(marker)) requestAnimationFrame(() => setTimeout(then));
      else setTimeout(check, 5);
    };
    check();
  };`

// Clicks the row in the page and answers the milliseconds until a frame shows the marker in the component.
export function timeOpen(session, fileId, marker, limitMs) {
  return session.executeAsyncScript(
    `const [fileId, marker, done] = arguments;
     ${WHEN_SHOWN}
     const started = performance.now();
     document.querySelector('.fileRow[data-file-id="' + fileId + '"]').click();
     setTimeout(() => whenShown(marker, () => done(performance.now() - started)), 0);`,
    [fileId, marker],
    limitMs,
  )
}

// Lists a file as a user does, by a later start of the program naming it, and waits until the page opened it
// (the later start opens its row). Answers the row's id.
export async function listFile(sandbox, session, file, limitMs) {
  await startPlain(sandbox, [file.path]).waitForExit(30_000)
  const row = await waitFor(async () => (await storedList(session)).find((entry) => entry.FileName === file.name), {
    timeoutMs: 60_000,
    what: `${file.name} to be listed`,
  })
  await timeOpen(session, row.FileID, file.marker, limitMs)
  return row.FileID
}
