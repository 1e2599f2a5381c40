// A data folder that fills up while the program runs: the web storage takes a write without raising and drops it a
// moment later. The API tester says 保存失败 instead of only 保存成功 and keeps the entry. The data folder is a small
// tmpfs of its own (mounting needs root).
import { after, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import fs from 'node:fs/promises'
import path from 'node:path'
import { clickElement } from '../lib/elements.mjs'
import { waitFor } from '../lib/wait.mjs'
import { PAGE_WAIT, skipWithoutTester, startTester } from '../lib/apitest_page.mjs'

const notRoot = process.getuid?.() !== 0 && 'mounting a tmpfs needs root'

const runs = []
const mounts = []

after(async () => {
  // the programs end before their data folders are unmounted, and the sandboxes go after that
  for (const run of runs) await run.end().catch(() => {})
  for (const folder of mounts) {
    try {
      execFileSync('umount', [folder])
    } catch {
      execFileSync('umount', ['-l', folder])
    }
  }
  for (const run of runs) await run.stop().catch(() => {})
})

/** Puts the sandbox's data folder on a tmpfs of its own. */
function dataFolderOnTmpfs(sandbox) {
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=16m,mode=0700', 'tmpfs', sandbox.folders.data])
  mounts.push(sandbox.folders.data)
}

/** Fills the data folder's tmpfs to its last byte. */
async function fillDataFolder(sandbox) {
  const filler = path.join(sandbox.folders.data, 'filler')
  const block = Buffer.alloc(64 * 1024, 1)
  const handle = await fs.open(filler, 'w')
  try {
    for (;;) await handle.write(block)
  } catch (error) {
    if (error.code !== 'ENOSPC') throw error
  } finally {
    await handle.close()
  }
}

function notices(session) {
  return session.executeScript("return Array.from(document.querySelectorAll('.n-notification'), (e) => e.textContent)")
}

function noticeShown(session, text) {
  return waitFor(async () => (await notices(session)).find((notice) => notice.includes(text)), { ...PAGE_WAIT, what: `the notice ${text}` })
}

test('the API tester: a save on a full data folder says 保存失败 with the reason and keeps the entry', { skip: skipWithoutTester || notRoot }, async () => {
  const tester = await startTester('full-tester', { prepare: dataFolderOnTmpfs })
  runs.push(tester)
  const session = tester.session
  await fillDataFolder(tester.sandbox)
  // an entry large enough to need new room in the storage's database
  const url = 'https://127.0.0.1/' + 'a'.repeat(500_000)
  await session.executeScript(
    `const box = document.querySelector('.urlBox input');
     box.value = arguments[0];
     box.dispatchEvent(new Event('input', { bubbles: true }));`,
    [url],
  )
  await clickElement(session, '#saveApi', PAGE_WAIT)
  const notice = await noticeShown(session, '保存失败')
  assert.match(notice, /磁盘空间已满或数据文件夹不可写/)
  assert.equal(await session.executeScript("return localStorage.getItem('LARKSPUR_API_TEST_DATA')"), null)
  // the entry stays in the page, unsaved, with what was typed
  await waitFor(async () => (await session.executeScript('return document.querySelector("#saveApi") !== null')) === true, {
    ...PAGE_WAIT,
    what: 'the entry to show 保存API again',
  })
  assert.equal(await session.executeScript("return document.querySelector('.urlBox input').value.length"), url.length)
})
