// What the site's browser test and the web benchmark share: a small static
// server on 127.0.0.1, Debian's chromium driven by puppeteer-core (WebGL 2 on
// SwiftShader, no GPU), and waits that count the game's frames, not time.
import { createRequire } from "node:module";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";

const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript",
                ".wasm": "application/wasm", ".png": "image/png" };

// A limit against a hang only; waits count frames.
export const kTimeout = Number(process.env.VIMBLO_WEB_TIMEOUT_MS || 600000);

// Serves `root` on a free port of 127.0.0.1; resolves to {url, close}.
export function serve(root) {
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = path.join(root, path.normalize(rel).replace(/^(\.\.[/\\])+/, ""));
    fs.readFile(file.endsWith("/") ? file + "index.html" : file, (err, data) => {
      if (err) {
        res.writeHead(404, { "Content-Type": "text/plain" });
        res.end("not found");
        return;
      }
      res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream",
                           "Cache-Control": "no-store" });
      res.end(data);
    });
  });
  return new Promise(resolve => server.listen(0, "127.0.0.1", () => resolve({
    url: "http://127.0.0.1:" + server.address().port,
    close: () => new Promise(r => server.close(r)),
  })));
}

// Debian's chromium, headless, with a new empty profile that is removed on
// close; `extra` adds switches (the benchmark's unpaced frames).
export async function launch(nodeDir, extra = []) {
  const require = createRequire(path.join(nodeDir, "node_modules", "x.js"));
  const puppeteer = require("puppeteer-core");
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vimblo-chromium-"));
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + profile, ...extra];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true, args, protocolTimeout: 600000,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// The page's viewport: the 800 x 600 picture at one pixel per pixel, and the keys line.
export const viewport = { width: 800, height: 628, deviceScaleFactor: 1 };

// Waits until the game's status meets `test` (a function of the status, as
// source text), or the page shows a message; no clock is involved but a
// generous limit against a hang.
export async function waitStatus(page, test, what) {
  const fn = `(() => { const s = globalThis.vimbloStatus;
                        return !!globalThis.vimbloPageError || (!!s && (${test})(s)); })()`;
  await page.waitForFunction(fn, { polling: 50, timeout: kTimeout }).catch(e => {
    throw new Error("waiting for " + what + ": " + e.message);
  });
  const error = await page.evaluate(() => globalThis.vimbloPageError);
  if (error) throw new Error("the page says: " + error);
  return page.evaluate(() => globalThis.vimbloStatus);
}

// Installed before the page's scripts: animation frames are counted
// (globalThis.vimbloTicks) and held once the game has drawn `holdAt` frames
// (globalThis.vimbloHoldAt), until vimbloRelease().
export const frameHold = holdAt => {
  const raf = window.requestAnimationFrame.bind(window);
  const held = [];
  globalThis.vimbloHoldAt = holdAt;
  globalThis.vimbloRelease = () => {
    globalThis.vimbloHoldAt = Infinity;
    held.splice(0).forEach(cb => raf(cb));
  };
  // Animation frames run, whether the game drew in them or not.
  globalThis.vimbloTicks = 0;
  window.requestAnimationFrame = cb => {
    const s = globalThis.vimbloStatus;
    if (s && s.frames >= globalThis.vimbloHoldAt) {
      held.push(cb);
      return 0;
    }
    return raf(t => {
      globalThis.vimbloTicks++;
      cb(t);
    });
  };
};
