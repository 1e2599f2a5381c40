// Every document a program serves under its own scheme carries the program's Content-Security-Policy, and the
// pages still work under it: each page of each program loads without a single violation of the policy, and in
// the editor every kind of diagram, chart and formula renders from the program's own files, in the Editor page
// and in the preview window. A form in a program's page submits nowhere.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import fs from 'node:fs/promises'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { APITEST_BINARY, DEFAULT_BINARY, startPlain } from '../lib/program.mjs'
import { startDrivenProgram } from '../lib/driven_program.mjs'
import { startStaticServer } from '../lib/static_server.mjs'
import { clickElementWithText } from '../lib/elements.mjs'
import { waitFor } from '../lib/wait.mjs'

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..')
const EDITOR_BINARY = process.env.LARKSPUR_EDITOR_BINARY
const PROGRAMS = [
  { name: 'launcher', binary: DEFAULT_BINARY, web: 'launcher/web/app/dist', routes: ['#/tools', '#/tools-web', '#/chatroom', '#/update'] },
  { name: 'apitest', binary: APITEST_BINARY, web: 'tools/apitest/web/app/dist', routes: ['#/'] },
  { name: 'editor', binary: EDITOR_BINARY, web: 'tools/editor/web/app/dist', routes: ['#/editor'] },
]

async function filesBelow(folder, prefix = '') {
  const keys = []
  for (const entry of await fs.readdir(folder, { withFileTypes: true })) {
    const key = `${prefix}/${entry.name}`
    if (entry.isDirectory()) keys.push(...(await filesBelow(path.join(folder, entry.name), key)))
    else keys.push(key)
  }
  return keys
}

// Fetches every address from the page and answers the distinct policies seen, with the addresses that had none.
function policiesOf(session, addresses) {
  return session.executeAsyncScript(
    `const [addresses, done] = arguments;
     Promise.all(addresses.map((address) => fetch(address).then((r) => [address, r.headers.get('content-security-policy')])))
       .then((answers) => done({
         policies: [...new Set(answers.map(([, policy]) => policy).filter(Boolean))],
         without: answers.filter(([, policy]) => !policy).map(([address]) => address),
       }), (error) => done({ error: String(error) }));`,
    [addresses],
    60_000,
  )
}

// Collects the page's policy violations from now on in window.__violations, and keeps the timing of every resource
// the page loads (by which its loads are seen to settle) past the usual limit of 250.
function recordViolations(session) {
  return session.executeScript(`window.__violations = [];
    performance.setResourceTimingBufferSize(100000);
    document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));`)
}

const violations = (session) => session.executeScript('return window.__violations')

// In the page: whether the router shows `arguments[0]` (a hash address, or one that redirects to the page shown)
// with every component of it mounted (a route's component mounts once its lazily loaded module has come).
const ROUTE_MOUNTED = `
  const router = document.querySelector('#app')?.__vue_app__?.config.globalProperties.$router;
  const route = router?.currentRoute.value;
  const shown = [route?.fullPath, route?.redirectedFrom?.fullPath].map((address) => '#' + address);
  return document.readyState === 'complete' && !!route && shown.includes(arguments[0]) &&
    route.matched.length > 0 && route.matched.every((record) => !!record.instances.default);`

// In the page: the resources loaded so far, once fonts are ready and every picture of the page has loaded or
// failed; null while a picture is still loading.
const LOADED_RESOURCES = `
  const done = arguments[0];
  document.fonts.ready.then(() => requestAnimationFrame(() => done(
    Array.from(document.images).every((image) => image.complete)
      ? performance.getEntriesByType('resource').length
      : null)));`

// Waits until the page has stopped loading: its pictures are complete and no resource (a module of the route, a
// picture of its style) has finished loading across two looks a few frames apart.
async function waitForLoadsSettled(session, route) {
  let last = null
  await waitFor(
    async () => {
      const count = await session.executeAsyncScript(LOADED_RESOURCES)
      const settled = count !== null && count === last
      last = count
      return settled
    },
    { intervalMs: 250, timeoutMs: 30_000, what: `the page at ${route} to stop loading` },
  )
}

// Puts a form into the page that posts to `action` into `target` and submits it as a click on its button does;
// resolves with the policy's refusal (its directive and address) once the page hears of it.
function submitForm(session, action, target) {
  return session.executeAsyncScript(
    `const [action, target, done] = arguments;
     document.addEventListener('securitypolicyviolation', (e) => done([e.violatedDirective, e.blockedURI]), { once: true });
     const form = Object.assign(document.createElement('form'), { method: 'post', action, target });
     form.appendChild(Object.assign(document.createElement('input'), { name: 'secret', value: 'typed' }));
     const button = form.appendChild(document.createElement('button'));
     document.body.appendChild(form);
     button.click();
     form.remove();`,
    [action, target],
  )
}

function directives(policy) {
  return Object.fromEntries(policy.split(';').map((part) => part.trim().split(/\s+/)).filter(([name]) => name).map(([name, ...values]) => [name, values]))
}

for (const program of PROGRAMS) {
  test(`every document of the ${program.name}'s scheme carries its policy, and its pages load without a violation`, { skip: !program.binary && `no ${program.name} binary` }, async () => {
    const run = await startDrivenProgram({ name: `policy-${program.name}`, binary: program.binary })
    try {
      const { session } = run
      const keys = await filesBelow(path.join(root, program.web))
      const seen = await policiesOf(session, ['/', '/index.html', '/no-such-file', ...keys])
      assert.deepEqual(seen.without, [], 'every answer carries a policy')
      assert.equal(seen.policies.length, 1, `one policy for the whole origin: ${seen.policies.join(' | ')}`)
      const policy = directives(seen.policies[0])
      assert.deepEqual(policy['base-uri'], ["'none'"])
      assert.deepEqual(policy['object-src'], ["'none'"])
      assert.deepEqual(policy['script-src'], ["'self'"])
      assert.equal(policy['frame-src'].some((source) => ["'self'", 'larkspur:', '*'].includes(source)), false, 'no frame of the program')
      assert.deepEqual(policy['form-action'], ["'none'"])

      const site = await startStaticServer({})
      try {
        for (const target of ['_self', '_blank']) {
          const action = `${site.origin}/submitted-${target}`
          assert.deepEqual(await submitForm(session, action, target), ['form-action', action], `a form into ${target} is refused`)
        }
        assert.deepEqual(site.requests, [], 'no form reached the site')
      } finally {
        await site.close()
      }

      for (const route of program.routes) {
        await recordViolations(session)
        await session.executeScript('location.hash = arguments[0]', [route])
        await waitFor(() => session.executeScript(ROUTE_MOUNTED, [route]), { timeoutMs: 30_000, what: `the page at ${route} to mount` })
        await waitForLoadsSettled(session, route)
        assert.deepEqual(await violations(session), [], `no violation on ${route}`)
      }
    } finally {
      await run.stop()
    }
  })
}

const DIAGRAMS = [
  '# Diagrams',
  '',
  '```js',
  'const answer = 42',
  '```',
  '',
  'Inline $e^{i\\pi}+1=0$ math.',
  '',
  '$$',
  '\\int_0^1 x\\,dx',
  '$$',
  '',
  '```mermaid',
  'graph TD',
  '  A --> B',
  '```',
  '',
  '```echarts',
  "{ title: { text: 'chart' }, xAxis: { type: 'category', data: ['a', 'b'] }, yAxis: { type: 'value' }, series: [{ type: 'bar', data: [1, 2] }], }",
  '```',
  '',
  '```mindmap',
  '- root',
  '  - child',
  '```',
  '',
  '```markmap',
  '# root',
  '## child',
  '```',
  '',
  '```graphviz',
  'digraph { a -> b }',
  '```',
  '',
  '```flowchart',
  'st=>start: Start',
  'e=>end: End',
  'st->e',
  '```',
  '',
  '```abc',
  'X:1',
  'K:C',
  'CDEF|',
  '```',
  '',
  '```smiles',
  'CCO',
  '```',
  '',
  'The end.',
  '',
].join('\n')

// What each kind looks like once rendered, below the container. The renderers that load later leave what the
// earlier ones drew alone (the mind maps' own code highlighter rewrote every code block of the page once).
const RENDERED = {
  code: 'pre > code.hljs .hljs-keyword',
  math: '.katex',
  mermaid: '.language-mermaid svg',
  echarts: '.language-echarts[_echarts_instance_]',
  mindmap: '.language-mindmap[_echarts_instance_]',
  markmap: '.language-markmap svg',
  graphviz: '.language-graphviz svg',
  flowchart: '.language-flowchart svg',
  staves: '.language-abc svg',
  chemistry: '.language-smiles svg',
}

async function waitForDiagrams(session, container, where) {
  const check = () =>
    session.executeScript(
      `const [container, rendered] = arguments;
       return Object.fromEntries(Object.entries(rendered).map(([kind, selector]) => [kind, !!document.querySelector(container + ' ' + selector)]));`,
      [container, RENDERED],
    )
  try {
    await waitFor(async () => Object.values(await check()).every(Boolean), { timeoutMs: 60_000, what: `every diagram in ${where}` })
  } catch (error) {
    error.message += ` (rendered: ${JSON.stringify(await check())}; violations: ${JSON.stringify(await violations(session))})`
    throw error
  }
  assert.deepEqual(await violations(session), [], `no violation in ${where}`)
}

test('every kind of diagram renders under the policy, in the Editor page and in the preview window', { skip: !EDITOR_BINARY && 'no editor binary' }, async () => {
  const editor = await startDrivenProgram({
    name: 'policy-diagrams',
    binary: EDITOR_BINARY,
    windowManager: true,
    prepare: (sandbox) => fs.writeFile(path.join(sandbox.folders.launcher, 'diagrams.md'), DIAGRAMS),
  })
  const { sandbox } = editor
  try {
    const { session } = editor
    await waitFor(() => session.executeScript('return !!document.querySelector("#vditor .vditor-reset")'), { timeoutMs: 30_000, what: 'the editor' })
    await recordViolations(session)
    // handed over by a later start, so that the page hears of every violation while it renders
    const second = startPlain(sandbox, ['diagrams.md'])
    await second.waitForExit(15_000)
    await waitForDiagrams(session, '#vditor', 'the Editor page')

    const main = await session.windowHandle()
    await clickElementWithText(session, '.headtool', '预览')
    const preview = await waitFor(async () => (await session.windowHandles()).find((handle) => handle !== main), {
      timeoutMs: 30_000,
      what: 'the preview window',
    })
    await session.switchToWindow(preview)
    await waitFor(() => session.executeScript('return document.readyState === "complete"'), { what: 'the preview page' })
    // the preview renders as it loads: a renderer the policy blocked shows as a diagram that never renders
    await session.executeScript(`window.__violations = [];
      document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));`)
    await waitForDiagrams(session, '#preview', 'the preview window')
  } finally {
    await editor.stop()
  }
})
