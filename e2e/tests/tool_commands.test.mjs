// The tool commands through the real program: the status query on the main thread, and a download that runs on
// the blocking pool, reports progress through the event bus and is answered from that thread.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import http from 'node:http'
import path from 'node:path'
import { startDrivenProgram } from '../lib/driven_program.mjs'
import { eventsInPage, frameCall, frameCallStarted, listenInPage } from '../lib/bridge.mjs'
import { startStaticServer } from '../lib/static_server.mjs'
import { fakeProgram, startToolServer } from '../lib/tool_server.mjs'
import { waitFor } from '../lib/wait.mjs'

const TOOL = '#!/bin/sh\nexit 0\n' + '#'.repeat(64 * 1024) + '\n'

let sandbox
let launcher
let server

before(async () => {
  server = await startStaticServer({ '/LarkspurTool/download-tools/larkspur_jsonview.exe': TOOL })
  launcher = await startDrivenProgram({ name: 'tools' })
  sandbox = launcher.sandbox
})

after(async () => {
  await launcher?.stop()
  await server.close()
})

test('a missing tool downloads with progress events and is then installed', async () => {
  const { session } = launcher
  const toolPath = path.join(sandbox.folders.launcher, 'tools', 'jsonview', 'larkspur_jsonview')
  const before = await frameCall(session, 'is_tool_installed', { toolId: 'jsonview' })
  assert.deepEqual(before.value, { installed: false, path: toolPath, source: 'missing' })

  await listenInPage(session, 'tool-download-progress')
  const downloadUrl = `${server.origin}/LarkspurTool/download-tools/larkspur_jsonview.exe`
  const answer = await frameCall(session, 'download_tool', { toolId: 'jsonview', downloadUrl }, 30_000)
  assert.equal(answer.ok, true, answer.error)
  assert.deepEqual(answer.value, { path: toolPath, bytes: TOOL.length })
  assert.equal(await fs.readFile(toolPath, 'utf8'), TOOL)

  const progress = (await eventsInPage(session, 'tool-download-progress')).map((event) => event.payload)
  assert.ok(progress.length > 0, 'progress events reached the page')
  assert.deepEqual(progress.at(-1), { toolId: 'jsonview', downloaded: TOOL.length, total: TOOL.length, percent: 100 })

  const after = await frameCall(session, 'is_tool_installed', { toolId: 'jsonview' })
  assert.deepEqual(after.value, { installed: true, path: toolPath, source: 'installed' })
})

test('a download call with a missing argument is rejected from the pool thread', async () => {
  const answer = await frameCall(launcher.session, 'download_tool', { toolId: 'jsonview' })
  assert.deepEqual(
    { ok: answer.ok, error: answer.error },
    {
      ok: false,
      error: 'invalid argument downloadUrl for command download_tool: command download_tool is missing the required key downloadUrl',
    },
  )
})

test('exit_app ends the launcher with code 0 while a download runs', async () => {
  const toolServer = await startToolServer({ 'larkspur_jsonformat.exe': fakeProgram() })
  const running = await startDrivenProgram({ name: 'exit-during-download' })
  try {
    const { session, program } = running
    toolServer.hold(32 * 1024)
    await frameCallStarted(session, 'download_tool', {
      toolId: 'jsonformat',
      downloadUrl: `${toolServer.base}/larkspur_jsonformat.exe`,
    })
    await waitFor(() => toolServer.requests.some((request) => request.range === null), {
      what: 'the transfer to start',
    })
    await frameCall(session, 'exit_app', {}, 2000).catch(() => {})
    assert.deepEqual(await program.waitForExit(10_000), { code: 0, signal: null }, program.stderr)
  } finally {
    toolServer.release()
    await running.stop()
    await toolServer.close()
  }
})

// A server of one file without a declared length, sent with chunked transfer encoding in 16-byte chunks and
// answered with 200 also to the size probe: a download of unknown size that reports progress every 16 bytes.
function startTinyChunkServer(body) {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'content-type': 'application/octet-stream' })
    for (let offset = 0; offset < body.length; offset += 16) response.write(body.subarray(offset, offset + 16))
    response.end()
  })
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () =>
      resolve({
        url: `http://127.0.0.1:${server.address().port}/larkspur_stampconv.exe`,
        close: () => new Promise((done) => server.close(() => done(), server.closeAllConnections())),
      }),
    )
  })
}

test('progress of a download in tiny chunks of unknown size never queues up in front of the window', async () => {
  const body = Buffer.from(TOOL.repeat(16).slice(0, 1024 * 1024))
  const chunks = body.length / 16
  const tinyServer = await startTinyChunkServer(body)
  const running = await startDrivenProgram({ name: 'tiny-chunks' })
  try {
    const { session } = running
    await listenInPage(session, 'tool-download-progress')
    const answer = await frameCall(session, 'download_tool', { toolId: 'stampconv', downloadUrl: tinyServer.url }, 60_000)
    assert.equal(answer.ok, true, answer.error)
    assert.equal(answer.value.bytes, body.length)
    const seen = await session.executeScript(
      `const events = window.__e2eEvents['tool-download-progress']
       return { count: events.length, last: events.at(-1).payload }`,
    )
    assert.deepEqual(seen.last, { toolId: 'stampconv', downloaded: body.length, total: body.length, percent: 100 })
    // One event per chunk would be 65,536 of them in the window's queue; it takes the newest whenever it is free.
    assert.ok(seen.count < chunks / 4, `${seen.count} progress events reached the page for ${chunks} chunks`)
  } finally {
    await running.stop()
    await tinyServer.close()
  }
})

test('a download that outgrows the file-size limit fails like any other and leaves no partial file', async () => {
  const toolServer = await startToolServer({ 'larkspur_colorpalette.exe': fakeProgram(12 * 1024 * 1024) }, { chunkIntervalMs: 0 })
  // the six ranges of 2 MiB fit, the file they are joined into does not
  const running = await startDrivenProgram({ name: 'file-size-limit', wrapper: ['prlimit', `--fsize=${8 * 1024 * 1024}`, '--'] })
  try {
    const { session, program } = running
    const downloadUrl = `${toolServer.base}/larkspur_colorpalette.exe`
    const answer = await frameCall(session, 'download_tool', { toolId: 'colorpalette', downloadUrl }, 60_000).catch(
      (error) => ({ ok: false, error: error.message }),
    )
    // An answer after the failure tells the launcher outlived it.
    assert.equal((await frameCall(session, 'plugin:event|emit', { event: 'still-running', payload: null })).timedOut, undefined)
    assert.ok(program.running, `the launcher ended during the download:\n${program.stderr}`)
    assert.deepEqual({ ok: answer.ok, error: answer.error }, { ok: false, error: '工具下载失败' })
    const toolFolder = path.join(running.sandbox.folders.launcher, 'tools', 'colorpalette')
    assert.deepEqual(await fs.readdir(toolFolder), [])
    assert.ok(toolServer.requests.some((request) => request.range && request.range !== 'bytes=0-0'), 'ranges were fetched')
  } finally {
    await running.stop()
    await toolServer.close()
  }
})
