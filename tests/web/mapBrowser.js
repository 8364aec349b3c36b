// SPDX-License-Identifier: GPL-3.0-or-later
// Debian's chromium under playwright-core, cut off from every network: the page is opened from its
// file, every request that is not a file is aborted, and names resolve nowhere.
'use strict';

const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { chromium } = require('playwright-core');

const executablePath = process.env.TAVRICK_CHROMIUM || '/usr/bin/chromium';

async function launchOffline() {
    return chromium.launch({
        executablePath,
        args: [
            '--no-sandbox',
            '--allow-file-access-from-files',
            '--host-resolver-rules=MAP * ~NOTFOUND',
            '--proxy-server=127.0.0.1:9',
        ],
    });
}

// Opens map.html of `resources` in a new page of its own and waits until the page has settled:
// its outlines drawn (or failed) and its tile probe answered. `requests` collects every request.
async function openMapPage(browser, resources, viewport = { width: 800, height: 600 }) {
    const context = await browser.newContext({ viewport, serviceWorkers: 'block' });
    await context.route('**/*', (route) =>
        route.request().url().startsWith('file:') ? route.continue() : route.abort('internetdisconnected'));
    const page = await context.newPage();
    const requests = [];
    page.on('request', (request) => requests.push({ url: request.url(), failed: false }));
    page.on('requestfailed', (request) => {
        const entry = requests.find((r) => r.url === request.url() && !r.failed);
        if (entry)
            entry.failed = true;
    });
    page.on('pageerror', (error) => { throw error; });
    await page.goto(pathToFileURL(path.join(resources, 'map.html')).href);
    await page.waitForFunction(() => {
        const state = window.tavrickMapState && tavrickMapState();
        return state && state.baseMap !== 'loading' && state.tiles !== 'probing';
    });
    return { page, requests };
}

module.exports = { launchOffline, openMapPage };
