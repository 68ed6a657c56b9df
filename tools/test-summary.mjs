// Adds up the JUnit XML files of every test stage and prints the closing line.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
let passed = 0;
let failed = 0;
let skipped = 0;
for (const file of readdirSync(dir).filter((f) => f.endsWith('.xml'))) {
  const xml = readFileSync(join(dir, file), 'utf8');
  // Count <testcase> elements directly: runners disagree on the suite-level attributes.
  const cases = xml.match(/<testcase\b[\s\S]*?(?:\/>|<\/testcase>)/g) ?? [];
  for (const c of cases) {
    const head = c.slice(0, c.indexOf('>') + 1);
    if (/<(failure|error)\b/.test(c)) failed += 1;
    else if (/<skipped\b/.test(c) || /status="(notrun|disabled|skipped)"/.test(head)) skipped += 1;
    else passed += 1;
  }
}
console.log(`${passed} passed, ${failed} failed, ${skipped} skipped`);
