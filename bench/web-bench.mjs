// The web game beside the native one, on the same maps at 800 x 600: the
// site's size (plain and gzip'd), start-up to the first frame, and the frame
// cost, in headless Chromium (WebGL 2 on SwiftShader) and for VimbloSDK under
// Xvfb on llvmpipe (uncapped, --fps 0). Frames are counted: a frame figure is
// the median interval between consecutive frames after a warm-up. On a shared
// machine the load comes and goes, so the measures take turns, web and native,
// map after map, for a number of rounds, and each figure is the median of its
// rounds.
// The browser's frames are measured twice: paced by the animation frame as a
// player meets them (at most the display's rate), and unpaced with each frame
// finished by a one-pixel read back, which is their cost, as the native
// game's swap waits for its frame to be drawn.
//
// Usage: node web-bench.mjs NODE_DIR BIN_DIR WORK_DIR SWAP_COUNTER.so NAME=MAP.vcm...
//   WORK_DIR/NAME/ is the site of `vimblo web` for each map; the results go to
//   WORK_DIR/results.json.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { kTimeout, launch, serve, viewport, waitStatus } from "../scripts/web-browser.mjs";

const [nodeDir, binDir, work, swapCounter, ...mapArgs] = process.argv.slice(2);
const maps = mapArgs.map(a => {
  const at = a.indexOf("=");
  return { name: a.slice(0, at), file: path.resolve(a.slice(at + 1)) };
});
const kWarmFrames = Number(process.env.WEB_BENCH_WARM || 30);
const kFrames = Number(process.env.WEB_BENCH_FRAMES || 300);
const kRounds = Number(process.env.WEB_BENCH_ROUNDS || 5);

const median = xs => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[s.length >> 1] : NaN;
};
const intervals = times => times.slice(1).map((t, i) => t - times[i]);
const sleep = ms => new Promise(r => setTimeout(r, ms));

// The site's files and their sizes, plain and gzip'd (level 9), in bytes.
function siteSize(dir) {
  const files = {};
  let plain = 0, gzipped = 0;
  for (const name of fs.readdirSync(dir).sort()) {
    const bytes = fs.readFileSync(path.join(dir, name));
    const gz = zlib.gzipSync(bytes, { level: 9 }).length;
    files[name] = { bytes: bytes.length, gzip: gz };
    plain += bytes.length;
    gzipped += gz;
  }
  return { files, bytes: plain, gzip: gzipped };
}

// --- The browser ---------------------------------------------------------

// Installed before the page's scripts: the time (performance.now(), from the
// start of the navigation) at which each game frame was done; with `finish`,
// each frame is waited for by reading one pixel of it back.
const frameTimes = finish => {
  const raf = window.requestAnimationFrame.bind(window);
  globalThis.vimbloFrameTimes = [];
  const pixel = new Uint8Array(4);
  let frames = 0;
  window.requestAnimationFrame = cb => raf(t => {
    cb(t);
    const s = globalThis.vimbloStatus;
    if (s && s.frames > frames) {
      frames = s.frames;
      if (finish) {
        // The game's own context: getContext gives back the one it made.
        const gl = document.getElementById("game").getContext("webgl2");
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      }
      globalThis.vimbloFrameTimes.push(performance.now());
    }
  });
};

async function openSite(browser, server, map, finish) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(frameTimes, finish);
  await page.goto(`${server.url}/${map.name}/index.html`);
  return page;
}

// The median frame interval of kFrames frames after the warm-up, nobody
// touching anything.
async function frameMs(browser, server, map, finish) {
  const page = await openSite(browser, server, map, finish);
  await waitStatus(page, `s => s.frames >= ${kWarmFrames + kFrames + 1}`, `${kFrames} frames`);
  const times = await page.evaluate(() => globalThis.vimbloFrameTimes);
  await page.close();
  return median(intervals(times.slice(kWarmFrames, kWarmFrames + kFrames + 1)));
}

// From the navigation of a new page to the game's first frame.
async function browserStartMs(browser, server, map) {
  const page = await openSite(browser, server, map, false);
  await waitStatus(page, "s => s.frames >= 1", "the first frame");
  const ms = await page.evaluate(() => globalThis.vimbloFrameTimes[0]);
  await page.close();
  return ms;
}

// --- The native game -----------------------------------------------------

// A private Xvfb; resolves to {display, stop}.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const x = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                    { stdio: ["ignore", "ignore", "ignore", "pipe"] });
    let text = "";
    x.stdio[3].on("data", d => {
      text += d;
      if (text.includes("\n"))
        resolve({ display: ":" + text.trim(), stop: () => x.kill("SIGTERM") });
    });
    x.on("exit", code => reject(new Error("Xvfb ended (" + code + ")")));
  });
}

// VimbloSDK MAP.vcm with `args`, from the program folder, with no user's
// settings; resolves once `until(child)` does, then ends the game.
async function runGame(display, map, args, env, until) {
  const config = fs.mkdtempSync(path.join(work, "config-"));
  const child = spawn(path.join(binDir, "VimbloSDK"), [map.file, ...args], {
    cwd: binDir, stdio: "ignore",
    env: { ...process.env, DISPLAY: display, XDG_CONFIG_HOME: config, SDL_VIDEODRIVER: "x11",
           ...env },
  });
  let ended = false;
  child.on("exit", () => { ended = true; });
  try {
    return await until(() => ended);
  } finally {
    if (!ended) {
      child.kill("SIGTERM");
      await new Promise(r => child.exitCode !== null || child.signalCode !== null ? r() : child.on("exit", r));
    }
    fs.rmSync(config, { recursive: true, force: true });
  }
}

async function pollUntil(test, ended, what) {
  const t0 = Date.now();
  for (;;) {
    const v = test();
    if (v !== undefined) return v;
    if (ended()) throw new Error(what + ": VimbloSDK ended first");
    if (Date.now() - t0 > kTimeout) throw new Error(what + ": no end in sight");
    await sleep(1);
  }
}

// From the start of the program to its first frame on the screen.
async function nativeStartMs(display, map) {
  const marker = path.join(work, "first-frame");
  fs.rmSync(marker, { force: true });
  const t0 = process.hrtime.bigint();
  return runGame(display, map, [], { VIMBLO_FIRST_FRAME_FILE: marker }, ended =>
    pollUntil(() => fs.existsSync(marker) ? Number(process.hrtime.bigint() - t0) / 1e6 : undefined,
              ended, "the first frame"));
}

// The median frame interval of kFrames frames after the warm-up, uncapped.
async function nativeFrameMs(display, map) {
  const times = path.join(work, "swap-times");
  fs.rmSync(times, { force: true });
  const want = kWarmFrames + kFrames + 1;
  await runGame(display, map, ["--fps", "0"],
                { LD_PRELOAD: swapCounter, VIMBLO_SWAP_TIMES_FILE: times }, ended =>
    pollUntil(() => fs.existsSync(times) && fs.statSync(times).size >= 8 * want ? true : undefined,
              ended, `${kFrames} frames`));
  const bytes = fs.readFileSync(times);
  const ms = [];
  for (let i = 0; i < want; i++) ms.push(Number(bytes.readBigInt64LE(8 * i)) / 1e6);
  return median(intervals(ms.slice(kWarmFrames)));
}

// --- Both, and the table -------------------------------------------------

const results = { frames: kFrames, warm_frames: kWarmFrames, rounds: kRounds, maps: {} };
const measures = ["web_start_ms", "native_start_ms", "web_paced_ms", "web_frame_ms",
                  "native_frame_ms"];
for (const map of maps) {
  results.maps[map.name] = { site: siteSize(path.join(work, map.name)), rounds: {} };
  for (const m of measures) results.maps[map.name].rounds[m] = [];
}

const server = await serve(work);
const paced = await launch(nodeDir);
const unpaced = await launch(nodeDir, ["--disable-frame-rate-limit", "--disable-gpu-vsync"]);
const x = await startXvfb();
try {
  for (let round = 0; round < kRounds; round++) {
    for (const map of maps) {
      const r = results.maps[map.name].rounds;
      r.web_start_ms.push(await browserStartMs(paced, server, map));
      r.native_start_ms.push(await nativeStartMs(x.display, map));
      r.web_paced_ms.push(await frameMs(paced, server, map, false));
      r.web_frame_ms.push(await frameMs(unpaced, server, map, true));
      r.native_frame_ms.push(await nativeFrameMs(x.display, map));
    }
  }
} finally {
  x.stop();
  await paced.close();
  await unpaced.close();
  await server.close();
}
for (const m of Object.values(results.maps)) {
  m.median = {};
  for (const k of measures) m.median[k] = median(m.rounds[k]);
}

const kb = n => (n / 1024).toFixed(0) + " kB";
const f = (v, d = 1) => Number.isFinite(v) ? v.toFixed(d) : "-";
const widths = [14, 34, 12, 12, 12];
const row = cells => console.log(cells.map((c, i) => String(c).padEnd(widths[i])).join("").trimEnd());
console.log(`\nweb: headless Chromium, WebGL 2 on SwiftShader; native: VimbloSDK --fps 0 under`);
console.log(`Xvfb on llvmpipe; 800 x 600; each figure the median of ${kRounds} rounds; a frame`);
console.log(`figure the median of ${kFrames} frame intervals after ${kWarmFrames} frames; "paced": the`);
console.log(`browser's animation frames as a player gets them; the cost: unpaced, each frame`);
console.log(`read back\n`);
row(["map", "", "web", "native", "web/native"]);
for (const [name, { median: m }] of Object.entries(results.maps)) {
  row([name, "frame cost (ms)", f(m.web_frame_ms, 2), f(m.native_frame_ms, 2),
       f(m.web_frame_ms / m.native_frame_ms, 2)]);
  row(["", "frames a second at that cost", f(1000 / m.web_frame_ms), f(1000 / m.native_frame_ms),
       f(m.native_frame_ms / m.web_frame_ms, 2)]);
  row(["", "frames a second, paced", f(1000 / m.web_paced_ms), "", ""]);
  row(["", "start to first frame (ms)", f(m.web_start_ms, 0), f(m.native_start_ms, 0),
       f(m.web_start_ms / m.native_start_ms, 2)]);
}
for (const [name, m] of Object.entries(results.maps)) {
  const files = Object.entries(m.site.files).map(([n, s]) => `${n} ${kb(s.bytes)} (${kb(s.gzip)})`);
  console.log(`\nsite of ${name}: ${kb(m.site.bytes)}, gzip'd ${kb(m.site.gzip)}\n  ${files.join(", ")}`);
}
fs.writeFileSync(path.join(work, "results.json"), JSON.stringify(results, null, 1) + "\n");
console.log(`\nresults: ${path.join(work, "results.json")}`);
