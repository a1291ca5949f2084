// The README's picture of the web game (docs/web.png): the demo's site in
// headless Chromium at 960 x 748, the pointer taken, a look down at the enemy
// and a shot at it, the page taken whole while the tracer shows.
// Usage: node web-screenshot.mjs NODE_DIR SITE_DIR OUT.png
import { launch, serve, waitStatus } from "./web-browser.mjs";

const [nodeDir, siteDir, out] = process.argv.slice(2);
const server = await serve(siteDir);
const browser = await launch(nodeDir);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 748, deviceScaleFactor: 1 });
  await page.goto(server.url + "/index.html");
  let s = await waitStatus(page, "s => s.frames >= 10", "the first frames");
  await page.mouse.move(480, 360);
  await page.click("#game");
  s = await waitStatus(page, "s => s.pointerLocked", "pointer lock");
  // Down a little, one step a frame.
  for (let i = 1; i <= 4; i++) {
    await page.mouse.move(480, 360 + 6 * i);
    s = await waitStatus(page, `s => s.frames >= ${s.frames + 1}`, "a frame");
  }
  s = await waitStatus(page, `s => s.frames >= ${s.frames + 5}`, "frames after the look");
  await page.keyboard.down("ShiftLeft");
  s = await waitStatus(page, `s => s.tracers > 0 && s.frames >= ${s.frames + 2}`, "a tracer");
  // The pointer is not released before the picture: the page shows no pause.
  await page.screenshot({ path: out });
  await page.keyboard.up("ShiftLeft");
  console.log(`${out}: pitch ${s.pitch}, ${s.tracers} tracer(s), ${s.hits} hit(s)`);
} finally {
  await browser.close();
  await server.close();
}
