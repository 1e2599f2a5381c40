// Applies the suite's local patches to installed npm packages; a patch already in place is left alone.
// Runs after every `npm ci` (postinstall) and from install-deps.sh. Each patch names the exact version it was
// made for: another installed version stops the build here instead of running unpatched. One patch per package
// version: a change to a package goes into its patch, not into a second one on top.
import { spawnSync } from 'node:child_process'
import { readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

const root = join(dirname(fileURLToPath(import.meta.url)), '..')

// exit status when an installed package holds changes of neither its patch nor the original (an older form of the
// patch, or a hand edit): install-deps.sh then installs the packages again
const NEEDS_REINSTALL = 3

const PATCHES = [
  // the Markdown component: the page's hooks and its speed in large documents (tools/editor/web/app/patches/README.md
  // lists each change)
  { module: 'vditor', version: '3.10.8', file: 'tools/editor/web/app/patches/vditor-3.10.8.patch' },
]

function runPatch(folder, patchFile, extra) {
  return spawnSync('patch', ['-p1', '--forward', '--batch', '--silent', ...extra, '-d', folder, '-i', patchFile], { encoding: 'utf8' })
}

for (const { module, version, file } of PATCHES) {
  const folder = join(root, 'node_modules', module)
  const patchFile = join(root, file)
  const installed = JSON.parse(readFileSync(join(folder, 'package.json'), 'utf8')).version
  if (installed !== version) {
    console.error(`apply-patches: ${module} ${installed} is installed, ${file} is for ${version}`)
    process.exit(1)
  }
  if (runPatch(folder, patchFile, ['--reverse', '--dry-run']).status === 0) continue
  if (runPatch(folder, patchFile, ['--dry-run']).status !== 0) {
    console.error(`apply-patches: node_modules/${module} is neither original nor patched by ${file}; ` +
      'install the packages again: npm ci')
    process.exit(NEEDS_REINSTALL)
  }
  const applied = runPatch(folder, patchFile, [])
  if (applied.status !== 0) {
    console.error(`apply-patches: ${file} does not apply to ${module}:\n${applied.stdout}${applied.stderr}`)
    process.exit(1)
  }
  console.log(`apply-patches: ${file} applied`)
}
