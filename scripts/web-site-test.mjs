// The site of `vimblo web` in headless Chromium, served from 127.0.0.1: the
// first frame against `vimblo render` of the start camera, walking, looking
// through pointer lock, firing, pausing, no console error, the picture's place
// in windows of other shapes, and the page's messages for a file that fails to
// load or that the game refuses, and for a browser without WebGL 2.
// Usage: node web-site-test.mjs NODE_DIR WORK_DIR
//   WORK_DIR holds site/ (the demo's site) and reference.png (vimblo render of
//   the start camera, 800 x 600).
import fs from "node:fs";
import path from "node:path";
import { frameHold, kTimeout, launch, serve, viewport, waitStatus } from "./web-browser.mjs";

const [nodeDir, work] = process.argv.slice(2);
// A pixel matches when no channel is further than this from the reference;
// SwiftShader and llvmpipe filter textures and cover edges slightly apart.
const kChannelTolerance = 8;
// The share of pixels allowed outside it: polygon edges rasterized a pixel
// apart, the crosshair (drawn by the game, not by render) and any actor in view.
const kMismatchShare = 0.02;

let failures = 0;
function check(ok, what) {
  console.log((ok ? "ok: " : "FAILED: ") + what);
  if (!ok) failures++;
}

// Per-pixel comparison of two PNGs of the same size, decoded by the browser.
async function compare(page, a, b) {
  return page.evaluate(async (a, b, tolerance) => {
    const pixels = async url => {
      const img = new Image();
      img.src = url;
      await img.decode();
      const c = document.createElement("canvas");
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext("2d", { willReadFrequently: true });
      g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, c.width, c.height);
    };
    const [p, q] = [await pixels(a), await pixels(b)];
    if (p.width !== q.width || p.height !== q.height)
      return { size: [p.width, p.height, q.width, q.height] };
    let over = 0, worst = 0, sum = 0;
    for (let i = 0; i < p.data.length; i += 4) {
      let d = 0;
      for (let k = 0; k < 3; k++) d = Math.max(d, Math.abs(p.data[i + k] - q.data[i + k]));
      worst = Math.max(worst, d);
      sum += d;
      if (d > tolerance) over++;
    }
    const n = p.data.length / 4;
    return { over: over / n, worst, mean: sum / n };
  }, a, b, kChannelTolerance);
}

const server = await serve(work);
const browser = await launch(nodeDir);
try {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const errors = [];
  page.on("console", m => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", e => errors.push(String(e)));
  page.on("response", r => { if (r.status() >= 400) errors.push(r.status() + " " + r.url()); });
  await page.evaluateOnNewDocument(frameHold, 2);
  await page.goto(server.url + "/site/index.html");
  check((await page.title()) === "Demo", "the page's title is the level's name");

  // The first picture, held there, against the reference. As on the desktop,
  // each frame shows what the pass before drew (the first frame shows the
  // cleared buffer and the crosshair): frame 2 shows the start camera's view.
  let s = await waitStatus(page, "s => s.frames >= 2", "the first frame");
  const canvas = await page.$("#game");
  const box = await canvas.boundingBox();
  check(box.width === 800 && box.height === 600, `the picture is 800 x 600 (${box.width} x ${box.height})`);
  const shot = await canvas.screenshot({ encoding: "base64" });
  fs.writeFileSync(path.join(work, "first-frame.png"), Buffer.from(shot, "base64"));
  const ref = fs.readFileSync(path.join(work, "reference.png")).toString("base64");
  const d = await compare(page, "data:image/png;base64," + shot, "data:image/png;base64," + ref);
  check(d.over !== undefined && d.over <= kMismatchShare,
        `the first frame matches vimblo render of the start camera: ${(100 * (d.over ?? 1)).toFixed(2)}% ` +
        `of pixels beyond ${kChannelTolerance} (at most ${100 * kMismatchShare}%), ` +
        `largest difference ${d.worst}, mean ${d.mean?.toFixed(2)}`);
  await page.evaluate(() => globalThis.vimbloRelease());

  // A click takes the pointer.
  await canvas.click();
  s = await waitStatus(page, "s => s.pointerLocked", "pointer lock");
  check(s.pointerLocked && !s.paused, "a click on the picture takes the pointer");

  // W held for 40 frames walks.
  const start = s;
  await page.keyboard.down("KeyW");
  s = await waitStatus(page, `s => s.frames >= ${start.frames + 40}`, "40 frames of W");
  await page.keyboard.up("KeyW");
  const walked = Math.hypot(s.x - start.x, s.y - start.y);
  check(walked > 0.5 && s.passes > start.passes,
        `W held for ${s.frames - start.frames} frames moves the player ${walked.toFixed(2)}`);

  // Mouse motion under pointer lock turns the view.
  const before = await waitStatus(page, `s => s.frames >= ${s.frames + 2}`, "frames");
  for (let i = 1; i <= 10; i++) {
    await page.mouse.move(400 + 20 * i, 300);
    await waitStatus(page, `s => s.frames >= ${before.frames + i}`, "frames of mouse motion");
  }
  s = await waitStatus(page, `s => s.frames >= ${before.frames + 14}`, "frames after the motion");
  check(s.yaw !== before.yaw, `mouse motion turns the view (yaw ${before.yaw} to ${s.yaw})`);

  // Shift fires: a tracer is drawn.
  await page.keyboard.down("ShiftLeft");
  s = await waitStatus(page, `s => s.tracers > 0 || s.frames >= ${s.frames + 60}`, "a tracer");
  await page.keyboard.up("ShiftLeft");
  check(s.tracers > 0, `Shift draws a tracer (${s.tracers} shown)`);

  // Giving the pointer back pauses: animation frames go on, passes do not.
  await page.evaluate(() => document.exitPointerLock());
  s = await waitStatus(page, "s => !s.pointerLocked && s.paused", "the pause");
  const paused = await page.$eval("#paused", e => getComputedStyle(e).display !== "none");
  check(s.paused && paused, "giving the pointer back pauses, and the page says so");
  const ticks = await page.evaluate(() => globalThis.vimbloTicks);
  await page.waitForFunction(t => globalThis.vimbloTicks >= t + 10, { polling: 50, timeout: kTimeout },
                             ticks);
  const still = await page.evaluate(() => globalThis.vimbloStatus);
  check(still.passes === s.passes, `no pass runs while paused (${s.passes}, then ${still.passes})`);

  check(errors.length === 0, "the console shows no error" + (errors.length ? ": " + errors.join(" | ") : ""));
  await page.close();

  // The picture at the game's 4:3, as large as the window allows above the
  // keys line, which stays in view under it: a window of the picture's own
  // size, a wide one and a tall one.
  for (const [width, height] of [[viewport.width, viewport.height], [1280, 720], [640, 900]]) {
    const p = await browser.newPage();
    await p.setViewport({ width, height, deviceScaleFactor: 1 });
    await p.goto(server.url + "/site/index.html");
    await waitStatus(p, "s => s.frames >= 1", "the first frame");
    const [game, keys, text] = await p.evaluate(() => [
      ...["game", "keys"].map(id => document.getElementById(id).getBoundingClientRect().toJSON()),
      document.getElementById("keys").textContent.replace(/\s+/g, " ")]);
    const fills = Math.abs(game.width - width) < 1 || Math.abs(game.height + keys.height - height) < 1;
    const inside = game.left >= 0 && game.right <= width + 0.5 && keys.bottom <= height + 0.5;
    check(Math.abs(game.width / game.height - 4 / 3) < 0.005 && fills && inside &&
            keys.height > 0 && keys.top >= game.bottom - 0.5,
          `a ${width} x ${height} window: the picture ${game.width.toFixed(1)} x ${game.height} ` +
          `at ${game.left.toFixed(1)}, ${game.top}, the keys line under it at ${keys.top}`);
    const named = ["W A S D", "Space", "Shift", "Esc", "mouse"].filter(k => !text.includes(k));
    check(named.length === 0, `the keys line names the keys: "${text.trim()}"`);
    await p.close();
  }

  // A file that fails to load, one the game refuses, and no WebGL 2: a message
  // in the page in place of the picture. `serve` answers for one file of the site.
  const noWebGl2 = () => {
    const real = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === "webgl2" ? null : real.call(this, kind, ...rest);
    };
  };
  const missing = { status: 404, contentType: "text/plain", body: "not found" };
  const garbage = { status: 200, contentType: "application/octet-stream", body: "not a pack" };
  const cases = [
    { what: "a missing asset pack", file: "level.pack", serve: missing, expect: "level.pack could not be loaded (404" },
    { what: "a missing map", file: "level.vcm", serve: missing, expect: "level.vcm could not be loaded (404" },
    { what: "a missing game", file: "vimblo-game.wasm", serve: missing, expect: "vimblo-game.wasm could not be loaded" },
    { what: "a missing game script", file: "vimblo-game.js", serve: missing, expect: "vimblo-game.js could not be loaded" },
    { what: "a pack cut off by the server", file: "level.pack", expect: "level.pack could not be loaded",
      abort: true },
    { what: "an asset pack the game refuses", file: "level.pack", serve: garbage, expect: "level.pack: offset 0: not a site pack" },
    { what: "a map the game refuses", file: "level.vcm", serve: garbage, expect: "level.vcm: offset 0:" },
    { what: "no WebGL 2", setup: noWebGl2, expect: "WebGL 2" },
  ];
  for (const c of cases) {
    const p = await browser.newPage();
    await p.setViewport(viewport);
    const logged = [];
    p.on("pageerror", e => logged.push(String(e)));
    if (c.setup) await p.evaluateOnNewDocument(c.setup);
    if (c.file) {
      await p.setRequestInterception(true);
      p.on("request", r => {
        if (new URL(r.url()).pathname !== "/site/" + c.file) r.continue();
        else if (c.abort) r.abort("connectionreset");
        else r.respond(c.serve);
      });
    }
    await p.goto(server.url + "/site/index.html");
    await p.waitForFunction(() => !!globalThis.vimbloPageError, { polling: 50, timeout: kTimeout });
    const shown = await p.$eval("#message", e => {
      const r = e.getBoundingClientRect();
      return getComputedStyle(e).display !== "none" && r.width > 0 && r.height > 0 && e.textContent;
    });
    check(typeof shown === "string" && shown.includes(c.expect) && logged.length === 0,
          `${c.what}: the page says "${shown}"` + (logged.length ? ", and throws " + logged.join(" | ") : ""));
    await p.close();
  }
  // A browser that refuses the pointer (as for a moment after Escape): the
  // page says so, with no error in the console, and the next click plays.
  {
    const p = await browser.newPage();
    await p.setViewport(viewport);
    const logged = [];
    p.on("console", m => { if (m.type() === "error") logged.push(m.text()); });
    p.on("pageerror", e => logged.push(String(e)));
    await p.evaluateOnNewDocument(() => {
      const real = Element.prototype.requestPointerLock;
      globalThis.refusePointer = true;
      Element.prototype.requestPointerLock = function (...args) {
        if (!globalThis.refusePointer) return real.apply(this, args);
        setTimeout(() => document.dispatchEvent(new Event("pointerlockerror")));
        return Promise.reject(new DOMException("the pointer stays", "SecurityError"));
      };
    });
    await p.goto(server.url + "/site/index.html");
    await waitStatus(p, "s => s.frames >= 1", "the first frame");
    await p.click("#game");
    await p.waitForFunction(() => getComputedStyle(document.getElementById("paused")).display !== "none",
                            { polling: 50, timeout: kTimeout });
    const said = await p.$eval("#paused", e => e.textContent);
    await p.evaluate(() => { globalThis.refusePointer = false; });
    await p.click("#paused");
    const s = await waitStatus(p, "s => s.pointerLocked", "the pointer, at the second click");
    const hidden = await p.$eval("#paused", e => getComputedStyle(e).display === "none");
    check(said.includes("kept the pointer") && s.pointerLocked && hidden && logged.length === 0,
          `a refused pointer: the page says "${said}", and the next click plays` +
            (logged.length ? "; the console says " + logged.join(" | ") : ""));
    await p.close();
  }
  // No JavaScript: the page says it needs it.
  {
    const p = await browser.newPage();
    await p.setViewport(viewport);
    await p.setJavaScriptEnabled(false);
    await p.goto(server.url + "/site/index.html");
    const said = await p.$eval("#noscript", e => {
      const r = e.getBoundingClientRect();
      return r.width > 0 && r.height > 0 && e.textContent.replace(/\s+/g, " ");
    }).catch(() => null);
    check(typeof said === "string" && said.includes("needs JavaScript"),
          `no JavaScript: the page says "${said}"`);
    await p.close();
  }
} finally {
  await browser.close();
  await server.close();
}
if (failures) {
  console.log(`web-site-test: ${failures} check(s) failed`);
  process.exit(1);
}
console.log("web-site-test: every check passed");
