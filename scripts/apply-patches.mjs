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
]

function runPatch(folder, patchFile, extra) {
  return spawnSync('patch', ['-p1', '--forward', '--batch', '--silent', ...extra, '-d', folder, '-i', patchFile], { encoding: 'utf8' })
}

for (const { module, version, file } of PATCHES) {
  const folder = join(root, 'node_modules', module)
  const installed = JSON.parse(readFileSync(join(folder, 'package.json'), 'utf8')).version
  if (installed !== version) {
    console.error(`apply-patches: ${module} ${installed} is installed, ${file} is for ${version}`)
    process.exit(1)
  }
  const patchFile = join(root, file)
  if (runPatch(folder, patchFile, ['--reverse', '--dry-run']).status === 0) continue // in place already
  const applied = runPatch(folder, patchFile, [])
  if (applied.status !== 0) {
    console.error(`apply-patches: ${file} does not apply to ${module}:\n${applied.stdout}${applied.stderr}`)
    process.exit(1)
  }
  console.log(`apply-patches: ${file} applied`)
}
