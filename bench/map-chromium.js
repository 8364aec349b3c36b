// SPDX-License-Identifier: GPL-3.0-or-later
// node bench/map-chromium.js [COUNT] [--floor]: COUNT generated points (20,000 by default) handed to
// the map page in headless Chromium as the program hands them (runs of about 64 KiB of addMarker
// calls, then fitBounds), with every network request refused. Times from the first run until the
// page answers after the last. --floor makes the page's two functions empty first: the cost of
// handing over the script text alone. Prints, last, points=N seconds=S.
'use strict';

const path = require('node:path');
const { launchOffline, openMapPage } = require(path.join(__dirname, '../tests/web/mapBrowser'));

const RUN_BYTES = Number(process.env.RUN_BYTES || 1 << 16);

// The runs GeoMarkerScript makes for `count` points spread over the world, from a fixed seed.
function scriptRuns(count) {
    let seed = 42;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const runs = [];
    let run = '';
    for (let i = 0; i < count; i++) {
        const lat = (random() * 140 - 70).toFixed(6);
        const lng = (random() * 360 - 180).toFixed(6);
        run += `addMarker({"lat": ${lat}, "lng": ${lng}, "name": "point ${i}", "show": true});\n`;
        if (run.length >= RUN_BYTES) {
            runs.push(run);
            run = '';
        }
    }
    runs.push(run + 'fitBounds();\n');
    return runs;
}

(async () => {
    const count = Number(process.argv.find((a) => /^\d+$/.test(a)) || 20000);
    const floor = process.argv.includes('--floor');
    const browser = await launchOffline();
    try {
        const { page } = await openMapPage(browser, path.join(__dirname, '../to_include/resources'), { width: 1000, height: 700 });
        if (floor)
            await page.evaluate(() => { window.addMarker = function () {}; window.fitBounds = function () {}; });
        const runs = scriptRuns(count);
        const session = await page.context().newCDPSession(page);
        const start = process.hrtime.bigint();
        // As runJavaScript does: each run is sent without waiting; the page runs them in order.
        const sent = runs.map((expression) => session.send('Runtime.evaluate', { expression }));
        await Promise.all(sent);
        const placed = await page.evaluate(() => tavrickMapState().points);
        const seconds = Number(process.hrtime.bigint() - start) / 1e9;
        console.log(`points=${count} page_points=${placed} runs=${runs.length} seconds=${seconds.toFixed(4)}`);
    } finally {
        await browser.close();
    }
})().catch((error) => {
    console.error(error);
    process.exit(1);
});
