// Applies the suite's local patches to installed npm packages; a patch already in place is left alone.
// Runs after every `npm ci` (postinstall) and from install-deps.sh. Each patch names the exact version it was
// made for: another installed version stops the build here instead of running unpatched.
import { spawnSync } from 'node:child_process'
import { readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

const root = join(dirname(fileURLToPath(import.meta.url)), '..')

const PATCHES = [
  // the Markdown component: typing and opening speed in large documents
  { module: 'vditor', version: '3.10.8', file: 'tools/editor/web/app/patches/vditor-3.10.8.patch' },
  // the same component: opening large documents
  { module: 'vditor', version: '3.10.8', file: 'tools/editor/web/app/patches/vditor-3.10.8-open.patch' },
  // the same component: typing in large documents
  { module: 'vditor', version: '3.10.8', file: 'tools/editor/web/app/patches/vditor-3.10.8-keys.patch' },
  // the same component: code blocks' previews rendered in an order of the page's choosing
  { module: 'vditor', version: '3.10.8', file: 'tools/editor/web/app/patches/vditor-3.10.8-previews.patch' },
  // the same component: a page that reads the text itself is only told that the user paused typing
  { module: 'vditor', version: '3.10.8', file: 'tools/editor/web/app/patches/vditor-3.10.8-report.patch' },
  // the same component: code blocks highlighted together read the style once for their line numbers
  { module: 'vditor', version: '3.10.8', file: 'tools/editor/web/app/patches/vditor-3.10.8-highlight.patch' },
  // the same component: typing repaints only the changed lines, not the whole window
  { module: 'vditor', version: '3.10.8', file: 'tools/editor/web/app/patches/vditor-3.10.8-caret.patch' },
  // the same component: the character count after a pause no longer copies the whole document
  { module: 'vditor', version: '3.10.8', file: 'tools/editor/web/app/patches/vditor-3.10.8-counter.patch' },
  // the same component: chart options are read as data, never run; scripts load by address, never as inline text
  { module: 'vditor', version: '3.10.8', file: 'tools/editor/web/app/patches/vditor-3.10.8-data.patch' },
  // the same component: the chemistry renderer loads its own script, not only when no staves were drawn before
  { module: 'vditor', version: '3.10.8', file: 'tools/editor/web/app/patches/vditor-3.10.8-smiles.patch' },
  // the same component: formatted text pastes without stray bold markers; text typed after a bold or italic span
  // goes after it; typing in a large document no longer copies the whole document on every key
  { module: 'vditor', version: '3.10.8', file: 'tools/editor/web/app/patches/vditor-3.10.8-typing-paste.patch' },
]

function runPatch(folder, patchFile, extra) {
  return spawnSync('patch', ['-p1', '--forward', '--batch', '--silent', ...extra, '-d', folder, '-i', patchFile], { encoding: 'utf8' })
}

function inPlace(folder, patchFile) {
  return runPatch(folder, patchFile, ['--reverse', '--dry-run']).status === 0
}

// The patches of a module are applied in their order here, and a later one may change lines that an earlier one
// changed (so that the earlier one no longer reverses): every patch before the last one in place is in place too.
const alreadyInPlace = new Set()
const modulesChecked = new Set()
for (let index = PATCHES.length - 1; index >= 0; index--) {
  const { module, file } = PATCHES[index]
  if (modulesChecked.has(module) || !inPlace(join(root, 'node_modules', module), join(root, file))) continue
  modulesChecked.add(module)
  for (const earlier of PATCHES.slice(0, index + 1)) if (earlier.module === module) alreadyInPlace.add(earlier.file)
}

for (const { module, version, file } of PATCHES) {
  const folder = join(root, 'node_modules', module)
  const installed = JSON.parse(readFileSync(join(folder, 'package.json'), 'utf8')).version
  if (installed !== version) {
    console.error(`apply-patches: ${module} ${installed} is installed, ${file} is for ${version}`)
    process.exit(1)
  }
  if (alreadyInPlace.has(file)) continue
  const applied = runPatch(folder, join(root, file), [])
  if (applied.status !== 0) {
    console.error(`apply-patches: ${file} does not apply to ${module}:\n${applied.stdout}${applied.stderr}`)
    process.exit(1)
  }
  console.log(`apply-patches: ${file} applied`)
}
