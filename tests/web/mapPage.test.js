// SPDX-License-Identifier: GPL-3.0-or-later
// The map page in real headless Chromium (Debian's chromium driven by playwright-core), with every
// network request refused: the page must work offline from the resource folder alone.
'use strict';

const { test, before, after, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { launchOffline, openMapPage } = require('./mapBrowser');

const resources = path.resolve(__dirname, '../../to_include/resources');

let browser;
let page;
let requests;

before(async () => {
    browser = await launchOffline();
});

after(async () => {
    await browser.close();
});

beforeEach(async () => {
    ({ page, requests } = await openMapPage(browser, resources));
});

afterEach(async () => {
    await page.context().close();
});

async function waitForLabels(count) {
    await page.waitForFunction((n) => tavrickMapState().labels === n, count);
}

// The colour of the country outline layer's canvas at a place, as [r, g, b, a].
async function outlinePixel(lat, lng) {
    return page.evaluate(([lat, lng]) => {
        const canvas = tavrickMap.getPane('tavrickBase').querySelector('canvas');
        const origin = L.DomUtil.getPosition(canvas);
        const at = tavrickMap.latLngToLayerPoint([lat, lng]).subtract(origin);
        const ratio = canvas.width / canvas.clientWidth;
        return Array.from(canvas.getContext('2d').getImageData(Math.round(at.x * ratio), Math.round(at.y * ratio), 1, 1).data);
    }, [lat, lng]);
}

test('the base map draws offline, and every outside request is refused', async () => {
    const state = await page.evaluate(() => tavrickMapState());
    assert.equal(state.baseMap, 'ready');
    assert.equal(state.tiles, 'offline');
    const painted = await page.evaluate(() => {
        const canvas = tavrickMap.getPane('tavrickBase').querySelector('canvas');
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let count = 0;
        for (let i = 3; i < data.length; i += 4)
            count += data[i] > 0 ? 1 : 0;
        return count;
    });
    assert.ok(painted > 10000, `only ${painted} pixels of country outlines`);
    const outside = requests.filter((r) => !r.url.startsWith('file:'));
    assert.ok(outside.every((r) => r.failed), `requests that went out: ${JSON.stringify(outside)}`);
});

test('polygons across the 180th meridian draw no stripes', async () => {
    await page.evaluate(() => { tavrickMap.setView([0, 0], 1, { animate: false }); });
    await page.waitForTimeout(100);
    const land = (p) => p[3] > 0;
    // Land on both sides of the meridian and around the South Pole ...
    assert.ok(land(await outlinePixel(66, 175)), 'Chukotka west of 180');
    assert.ok(land(await outlinePixel(66.5, -174)), 'Chukotka east of 180');
    assert.ok(land(await outlinePixel(-80, 0)), 'Antarctica');
    assert.ok(land(await outlinePixel(-85.5, 179.5)), 'Antarctica at the meridian');
    // ... and open sea where a polygon of Fiji or Russia would stripe across the map.
    assert.ok(!land(await outlinePixel(-17, -120)), 'South Pacific at the latitude of Fiji');
    assert.ok(!land(await outlinePixel(50, -160)), 'North Pacific');
    assert.ok(!land(await outlinePixel(62, -30)), 'North Atlantic at the latitude of Russia');
});

test('names are shown as text and never run', async () => {
    const names = [
        '<img src=x onerror="window.pwned = 1">',
        '<script>window.pwned = 2</script>',
        '"><b onmouseover="window.pwned = 3">bold</b>',
        'Zürich ✓ 😀',
    ];
    await page.evaluate((names) => {
        names.forEach((name, i) => addMarker({ lat: 47 + i * 0.01, lng: 8.5, name: name, show: true }));
        fitBounds();
    }, names);
    await waitForLabels(names.length);
    await page.waitForTimeout(200);
    const shown = await page.evaluate(() => {
        const pane = tavrickMap.getPane('tavrickLabels');
        return {
            texts: Array.from(pane.children, (label) => label.textContent),
            elements: pane.querySelectorAll('img, script, b').length,
            pwned: window.pwned,
        };
    });
    assert.deepEqual(shown.texts.sort(), names.slice().sort());
    assert.equal(shown.elements, 0);
    assert.equal(shown.pwned, undefined);
    assert.ok(!requests.some((r) => r.url.endsWith('/x')), 'the image of a name was requested');
});

test('numbers given as strings are placed; other values are left off', async () => {
    const state = await page.evaluate(() => {
        const cases = [
            [{ lat: '51.5', lng: '-0.12' }, true],
            [{ lat: ' 40.7 ', lng: '-74.0e0' }, true],
            [{ lat: -33.9, lng: 151.2 }, true],
            [{ lat: '+90', lng: '180' }, true],
            [{ lat: '91', lng: '0' }, false],
            [{ lat: 10, lng: -180.5 }, false],
            [{ lat: 'abc', lng: '1' }, false],
            [{ lat: '', lng: '1' }, false],
            [{ lat: null, lng: 1 }, false],
            [{ lat: '0x10', lng: '1' }, false],
            [{ lat: 'Infinity', lng: '1' }, false],
            [{ lat: '1', lng: true }, false],
        ];
        cases.forEach(([p]) => addMarker({ lat: p.lat, lng: p.lng, name: '', show: true }));
        return { state: tavrickMapState(), points: tavrickMapPoints(), placed: cases.filter((c) => c[1]).length };
    });
    assert.equal(state.state.points, state.placed);
    assert.equal(state.state.skipped, 12 - state.placed);
    assert.deepEqual(state.points.map((p) => [p.lat, p.lng]), [[51.5, -0.12], [40.7, -74], [-33.9, 151.2], [90, 180]]);
});

test('show false hides the name', async () => {
    await page.evaluate(() => {
        addMarker({ lat: 48.85, lng: 2.35, name: 'hidden', show: false });
        addMarker({ lat: 48.86, lng: 2.36, name: 'shown', show: true });
        addMarker({ lat: 48.87, lng: 2.37, name: '', show: true });
        fitBounds();
    });
    await waitForLabels(1);
    await page.waitForTimeout(200);
    const texts = await page.evaluate(() => Array.from(tavrickMap.getPane('tavrickLabels').children, (l) => l.textContent));
    assert.deepEqual(texts, ['shown']);
});

test('fitBounds frames every point added so far', async () => {
    const fits = await page.evaluate(() => {
        const inside = (view, p) => p.lat >= view.south && p.lat <= view.north && p.lng >= view.west && p.lng <= view.east;
        const london = [[51.50, -0.12], [51.52, -0.08], [51.48, -0.20]];
        london.forEach(([lat, lng]) => addMarker({ lat, lng, name: '', show: false }));
        fitBounds();
        const first = tavrickMapState();
        addMarker({ lat: -33.87, lng: 151.21, name: '', show: false });
        fitBounds();
        const second = tavrickMapState();
        const points = tavrickMapPoints();
        return {
            firstZoom: first.zoom,
            firstInside: points.slice(0, 3).every((p) => inside(first.view, p)),
            secondZoom: second.zoom,
            secondInside: points.every((p) => inside(second.view, p)),
            fits: second.fits,
        };
    });
    assert.ok(fits.firstInside && fits.secondInside);
    assert.ok(fits.firstZoom >= 9, `a city's points framed at zoom ${fits.firstZoom}`);
    assert.ok(fits.secondZoom < fits.firstZoom);
    assert.equal(fits.fits, 2);
});

test('the shipped third-party files are the pinned npm packages\' own', () => {
    const modules = path.join(__dirname, 'node_modules');
    const pairs = [
        ['leaflet/dist/leaflet.js', 'leaflet/leaflet.js'],
        ['leaflet/dist/leaflet.css', 'leaflet/leaflet.css'],
        ['leaflet/LICENSE', 'leaflet/LICENSE'],
        ['topojson-client/dist/topojson-client.min.js', 'topojson-client/topojson-client.min.js'],
        ['topojson-client/LICENSE', 'topojson-client/LICENSE'],
        ['world-atlas/countries-110m.json', 'world-atlas/countries-110m.json'],
        ['world-atlas/LICENSE', 'world-atlas/LICENSE'],
    ];
    for (const [from, to] of pairs)
        assert.ok(fs.readFileSync(path.join(modules, from)).equals(fs.readFileSync(path.join(resources, 'map', to))), to);
    assert.ok(pathToFileURL(path.join(resources, 'map.html')).href.startsWith('file:'));
});
