// Runs the Khronos glTF validator on each file given and prints its findings,
// one a line. Exit 0 only when no file has an error or a warning, apart from
// the warning codes listed in ALLOWED_WARNINGS (the README says why each is
// there). Usage: node validate-gltf.mjs VALIDATOR_DIR FILE.glb|FILE.gltf...
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";

const ALLOWED_WARNINGS = new Set([]);
const SEVERITY = ["error", "warning", "info", "hint"];

const [validatorDir, ...files] = process.argv.slice(2);
if (!validatorDir || files.length === 0) {
    console.error("usage: node validate-gltf.mjs VALIDATOR_DIR FILE...");
    process.exit(2);
}
const require = createRequire(path.join(path.resolve(validatorDir), "noop.js"));
const validator = require("gltf-validator");

let failed = false;
for (const file of files) {
    const folder = path.dirname(file);
    const report = await validator.validateBytes(new Uint8Array(await readFile(file)), {
        uri: path.basename(file),
        maxIssues: 0,
        // Resources come from beside the file only.
        externalResourceFunction: (uri) => {
            const name = decodeURIComponent(uri);
            if (name.includes("/") || name.includes("..")) {
                return Promise.reject(new Error(`${uri} is not beside the file`));
            }
            return readFile(path.join(folder, name)).then((b) => new Uint8Array(b));
        },
    });
    const issues = report.issues;
    let bad = 0;
    for (const m of issues.messages) {
        const allowed = m.severity === 1 && ALLOWED_WARNINGS.has(m.code);
        if (m.severity <= 1 && !allowed) bad++;
        console.log(`${file}: ${SEVERITY[m.severity]} ${m.code} ${m.pointer ?? ""}: ${m.message}` +
            (allowed ? " (allowed)" : ""));
    }
    console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
        `${issues.numInfos} infos, ${issues.numHints} hints` + (bad ? "" : ": ok"));
    if (bad) failed = true;
}
process.exit(failed ? 1 : 0);
