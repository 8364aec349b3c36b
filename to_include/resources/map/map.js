// SPDX-License-Identifier: GPL-3.0-or-later
// The map page's script. The program calls addMarker(point) once per point, with point
// {"lat": ..., "lng": ..., "name": ..., "show": ...}, and fitBounds() after each filter's points.
// It runs in QtWebEngine's Chrome 87 engine: no newer JavaScript than that engine reads.
(function () {
    'use strict';

    // Names are drawn as DOM text for the points in view; beyond this many the rest wait for a zoom.
    var LABEL_LIMIT = 300;
    var TILE_URL = 'https://{s}.basemaps.cartocdn.com/light_all/{z}/{x}/{y}.png';
    var TILE_PROBE = 'https://a.basemaps.cartocdn.com/light_all/0/0/0.png';
    var TILE_ATTRIBUTION = '&copy; OpenStreetMap contributors &copy; CARTO';
    var OUTLINE_ATTRIBUTION = 'Country outlines: Natural Earth';
    // One colour per filter: fitBounds() closes a filter's points, so the next points take the next colour.
    var FILL = ['#f46d12', '#2b83ba', '#1a9850', '#8856a7', '#d7191c', '#636363', '#e7298a', '#a6761d'];
    var STROKE = ['#7f2704', '#08306b', '#00441b', '#3f007d', '#67000d', '#252525', '#67001f', '#543005'];

    var map = L.map('map', {
        preferCanvas: true,
        minZoom: 1,
        maxZoom: 18,
        worldCopyJump: false,
        attributionControl: true
    });
    map.attributionControl.setPrefix('Leaflet');
    map.setView([20, 0], 2);

    // The outlines lie under the tiles, so tiles cover them when they load; points and names lie above both.
    map.createPane('tavrickBase').style.zIndex = 150;
    var labelPane = map.createPane('tavrickLabels');
    labelPane.style.zIndex = 650;
    labelPane.style.pointerEvents = 'none';

    var baseRenderer = L.canvas({ pane: 'tavrickBase', padding: 0.5 });
    var pointRenderer = L.canvas({ padding: 0.5, tolerance: 0 });

    // Every point received, in order: a filter's points are one run of these arrays.
    var lats = [];
    var lngs = [];
    var names = [];
    var shows = [];

    // Layer points of a latitude and longitude at the map's zoom, the projection of the map's
    // spherical Mercator done inline: 100,000 points without a LatLng and a Point object each.
    var MAX_LATITUDE = 85.0511287798;
    function projector(map) {
        var scale = 256 * Math.pow(2, map.getZoom());
        var origin = map.getPixelOrigin();
        var radians = Math.PI / 180;
        return function (lat, lng, out) {
            var sin = Math.sin(Math.max(-MAX_LATITUDE, Math.min(MAX_LATITUDE, lat)) * radians);
            out.x = scale * (0.5 + lng / 360) - origin.x;
            out.y = scale * (0.5 - Math.log((1 + sin) / (1 - sin)) / (4 * Math.PI)) - origin.y;
        };
    }

    // One filter's points as one layer of Leaflet's canvas renderer, drawn in one pass, instead of
    // one layer per point: 100,000 points then arrive, pan and zoom without a stall. The set holds
    // the run of the point arrays from `first` on and their layer points.
    var PointSet = L.Path.extend({
        options: { radius: 4, weight: 1, fill: true, fillOpacity: 0.85, fillRule: 'nonzero', interactive: false },

        initialize: function (first, options) {
            L.setOptions(this, options);
            this._first = first;
            this._count = 0;
            this._xs = [];
            this._ys = [];
        },

        // Takes in the points received since the last call, and draws them over what is drawn.
        refresh: function () {
            var from = this._count;
            this._count = lats.length - this._first;
            if (!this._map || from === this._count)
                return;
            this._projectFrom(from);
            if (this._map._animatingZoom)
                return;
            if (from === 0)
                this._renderer._requestRedraw(this);
            else
                this._renderer._drawPointSetRange(this, from, this._count, null);
        },

        _projectFrom: function (from) {
            var project = projector(this._map);
            var at = { x: 0, y: 0 };
            for (var i = from; i < this._count; i++) {
                project(lats[this._first + i], lngs[this._first + i], at);
                this._xs[i] = at.x;
                this._ys[i] = at.y;
            }
            this._xs.length = this._count;
            this._ys.length = this._count;
            var r = this.options.radius + this.options.weight;
            var b = from === 0 ? null : this._pxBounds;
            var minX = b ? b.min.x + r : Infinity, minY = b ? b.min.y + r : Infinity;
            var maxX = b ? b.max.x - r : -Infinity, maxY = b ? b.max.y - r : -Infinity;
            for (var k = from; k < this._count; k++) {
                minX = Math.min(minX, this._xs[k]);
                maxX = Math.max(maxX, this._xs[k]);
                minY = Math.min(minY, this._ys[k]);
                maxY = Math.max(maxY, this._ys[k]);
            }
            this._pxBounds = this._count > 0 ? L.bounds([minX - r, minY - r], [maxX + r, maxY + r]) : undefined;
        },

        _project: function () {
            this._projectFrom(0);
        },

        _update: function () {
            if (this._map)
                this._updatePath();
        },

        _updatePath: function () {
            if (this._renderer._drawing && this._count > 0)
                this._renderer._drawPointSetRange(this, 0, this._count, this._renderer._redrawBounds);
        },

        _empty: function () {
            return this._count === 0;
        },

        _containsPoint: function () {
            return false;
        }
    });

    // A point set's circle drawn once, filled and outlined, at the screen's pixel density.
    function markerSprite(options) {
        var ratio = window.devicePixelRatio || 1;
        var half = Math.ceil(options.radius + options.weight);
        var sprite = document.createElement('canvas');
        sprite.width = sprite.height = Math.ceil(2 * half * ratio);
        var ctx = sprite.getContext('2d');
        ctx.scale(ratio, ratio);
        ctx.beginPath();
        ctx.arc(half, half, options.radius, 0, Math.PI * 2, false);
        ctx.globalAlpha = options.fillOpacity;
        ctx.fillStyle = options.fillColor;
        ctx.fill();
        ctx.globalAlpha = options.opacity;
        ctx.lineWidth = options.weight;
        ctx.strokeStyle = options.color;
        ctx.stroke();
        return { image: sprite, half: half };
    }

    // A point set's circles, those inside `area` when there is one: one copy of the set's sprite
    // each, which is many times faster than filling and outlining a path per point.
    L.Canvas.include({
        _drawPointSetRange: function (layer, from, to, area) {
            var ctx = this._ctx;
            if (!ctx)
                return;
            var sprite = layer._sprite || (layer._sprite = markerSprite(layer.options));
            var half = sprite.half;
            var size = 2 * half;
            var xs = layer._xs;
            var ys = layer._ys;
            ctx.globalAlpha = 1;
            for (var i = from; i < to; i++) {
                var x = xs[i];
                var y = ys[i];
                if (area && (x + half < area.min.x || x - half > area.max.x || y + half < area.min.y || y - half > area.max.y))
                    continue;
                // Whole pixels, so that the sprite is copied rather than resampled.
                ctx.drawImage(sprite.image, Math.round(x - half), Math.round(y - half), size, size);
            }
        }
    });

    var skipped = 0;
    var named = 0;
    var series = 0;
    var south = Infinity;
    var west = Infinity;
    var north = -Infinity;
    var east = -Infinity;
    var currentSet = null;
    var refreshTimer = null;
    var baseState = 'loading';
    var tileState = 'probing';
    var labelTimer = null;
    var labelsDirty = false;
    var labelsDrawnAt = 0;

    var Notice = L.Control.extend({
        options: { position: 'bottomleft' },
        onAdd: function () {
            this._box = L.DomUtil.create('div', 'tavrick-notice');
            return this._box;
        },
        say: function (text) {
            this._box.textContent = text;
        }
    });
    var notice = new Notice().addTo(map);

    // A latitude or longitude as a number: JSON numbers, and text holding a decimal number, as a
    // column stored as text hands them over; anything else, or a value beyond the limit, is none.
    var DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;
    function coordinate(value, limit) {
        var number = null;
        if (typeof value === 'number') {
            number = value;
        } else if (typeof value === 'string') {
            var text = value.trim();
            number = DECIMAL.test(text) ? Number(text) : null;
        }
        return number !== null && isFinite(number) && Math.abs(number) <= limit ? number : null;
    }

    function addMarker(point) {
        var p = point || {};
        var lat = coordinate(p.lat, 90);
        var lng = coordinate(p.lng, 180);
        if (lat === null || lng === null) {
            skipped += 1;
            return;
        }
        var name = p.name === undefined || p.name === null ? '' : String(p.name);
        var show = p.show === true;
        if (currentSet === null) {
            var colour = series % FILL.length;
            currentSet = new PointSet(lats.length, { renderer: pointRenderer, color: STROKE[colour], fillColor: FILL[colour] })
                .addTo(map);
        }
        scheduleRefresh();
        lats.push(lat);
        lngs.push(lng);
        names.push(name);
        shows.push(show);
        south = Math.min(south, lat);
        north = Math.max(north, lat);
        west = Math.min(west, lng);
        east = Math.max(east, lng);
        if (show && name !== '') {
            named += 1;
            labelsDirty = true;
        }
    }

    // New points show at most a few times a second, not once per point.
    function scheduleRefresh() {
        if (refreshTimer === null)
            refreshTimer = setTimeout(refreshPoints, 200);
    }

    function refreshPoints() {
        clearTimeout(refreshTimer);
        refreshTimer = null;
        if (currentSet !== null)
            currentSet.refresh();
        // Names follow at most once a second while points arrive: each pass walks every point.
        if (labelsDirty && Date.now() - labelsDrawnAt > 1000)
            scheduleLabels();
    }

    // Brings every point added so far into view; the next points belong to the next filter.
    function fitBounds() {
        series += 1;
        refreshPoints();
        currentSet = null;
        if (lats.length === 0)
            return;
        map.invalidateSize({ animate: false });
        if (south === north && west === east)
            map.setView([south, west], Math.max(map.getZoom(), 10), { animate: false });
        else
            map.fitBounds([[south, west], [north, east]], { padding: [24, 24], maxZoom: 14, animate: false });
        scheduleLabels();
    }

    function clearLabels() {
        while (labelPane.firstChild)
            labelPane.removeChild(labelPane.firstChild);
    }

    function scheduleLabels() {
        if (labelTimer === null)
            labelTimer = setTimeout(drawLabels, 30);
    }

    // Names are set as text, never as markup: a name is whatever a post's author wrote.
    function drawLabels() {
        labelTimer = null;
        labelsDirty = false;
        labelsDrawnAt = Date.now();
        clearLabels();
        if (named === 0)
            return;
        var view = map.getBounds();
        var s = view.getSouth();
        var n = view.getNorth();
        var w = view.getWest();
        var e = view.getEast();
        var inView = 0;
        var fragment = document.createDocumentFragment();
        for (var i = 0; i < lats.length; i++) {
            // The map draws points beyond its top and bottom latitude at its edge: so are their names.
            var lat = Math.max(-MAX_LATITUDE, Math.min(MAX_LATITUDE, lats[i]));
            if (!shows[i] || names[i] === '' || lat < s || lat > n || lngs[i] < w || lngs[i] > e)
                continue;
            inView += 1;
            if (inView > LABEL_LIMIT)
                continue;
            var label = document.createElement('div');
            label.className = 'tavrick-label';
            label.textContent = names[i];
            L.DomUtil.setPosition(label, map.latLngToLayerPoint([lat, lngs[i]]));
            fragment.appendChild(label);
        }
        labelPane.appendChild(fragment);
        notice.say(inView > LABEL_LIMIT
            ? 'Names of ' + LABEL_LIMIT + ' of the ' + inView + ' named points in view are shown; zoom in to see the rest.'
            : baseNotice());
    }

    map.on('zoomstart', clearLabels);
    map.on('moveend zoomend resize', scheduleLabels);

    function baseNotice() {
        return baseState === 'failed' ? 'The country outlines could not be read.' : '';
    }

    // Rings that cross the 180th meridian would draw as stripes across the map: their longitudes
    // are made continuous; a ring around a pole is then closed along the pole, and a polygon that
    // reaches beyond 180 degrees is cut there, its far part moved one world over to its own edge.
    function crosses(ring) {
        for (var i = 1; i < ring.length; i++) {
            if (Math.abs(ring[i][0] - ring[i - 1][0]) > 180)
                return true;
        }
        return false;
    }

    function unwrap(ring) {
        var out = [];
        var offset = 0;
        for (var i = 0; i < ring.length; i++) {
            if (i > 0) {
                var step = ring[i][0] - ring[i - 1][0];
                if (step > 180)
                    offset -= 360;
                else if (step < -180)
                    offset += 360;
            }
            out.push([ring[i][0] + offset, ring[i][1]]);
        }
        return out;
    }

    // The part of a ring on one side of the meridian `cut` (keepEast: the side east of it), moved
    // by `shift` degrees of longitude; a ring with nothing on that side gives too few points.
    function clipRing(ring, cut, keepEast, shift) {
        var out = [];
        var inside = function (c) { return keepEast ? c[0] >= cut : c[0] <= cut; };
        for (var i = 0; i < ring.length; i++) {
            var a = ring[i];
            var b = ring[(i + 1) % ring.length];
            if (inside(a))
                out.push([a[0] + shift, a[1]]);
            if (inside(a) !== inside(b)) {
                var t = (cut - a[0]) / (b[0] - a[0]);
                out.push([cut + shift, a[1] + t * (b[1] - a[1])]);
            }
        }
        return out;
    }

    // A polygon's part on one side of the meridian: its outer ring's part and what is left of its holes.
    function clipPolygon(rings, cut, keepEast, shift) {
        var outer = clipRing(rings[0], cut, keepEast, shift);
        if (outer.length < 3)
            return [];
        var holes = rings.slice(1).map(function (ring) { return clipRing(ring, cut, keepEast, shift); })
            .filter(function (ring) { return ring.length >= 3; });
        return [outer].concat(holes);
    }

    function mendPolygon(polygon) {
        if (!polygon.some(crosses))
            return [polygon];
        var rings = polygon.map(unwrap);
        var outer = rings[0];
        var first = outer[0];
        var last = outer[outer.length - 1];
        if (Math.abs(last[0] - first[0]) > 180) {
            var meanLat = outer.reduce(function (sum, c) { return sum + c[1]; }, 0) / outer.length;
            var pole = meanLat < 0 ? -90 : 90;
            outer.push([last[0], pole], [first[0], pole]);
            return [rings];
        }
        var highest = Math.max.apply(null, outer.map(function (c) { return c[0]; }));
        var cut = highest > 180 ? 180 : -180;
        var parts = [clipPolygon(rings, cut, cut < 0, 0), clipPolygon(rings, cut, cut > 0, -2 * cut)];
        return parts.filter(function (part) { return part.length > 0; });
    }

    function mendGeometry(geometry) {
        if (!geometry)
            return geometry;
        var polygons = geometry.type === 'Polygon' ? [geometry.coordinates]
            : geometry.type === 'MultiPolygon' ? geometry.coordinates : null;
        if (polygons === null)
            return geometry;
        var mended = [];
        polygons.forEach(function (polygon) {
            mendPolygon(polygon).forEach(function (p) { mended.push(p); });
        });
        return { type: 'MultiPolygon', coordinates: mended };
    }

    function drawBaseMap(topology) {
        var countries = topojson.feature(topology, topology.objects.countries);
        countries.features.forEach(function (feature) {
            feature.geometry = mendGeometry(feature.geometry);
        });
        L.geoJSON(countries, {
            renderer: baseRenderer,
            interactive: false,
            style: { color: '#8c8c8c', weight: 0.8, fillColor: '#f2efe9', fillOpacity: 1 }
        }).addTo(map);
        map.attributionControl.addAttribution(OUTLINE_ATTRIBUTION);
        baseState = 'ready';
    }

    function baseMapFailed() {
        baseState = 'failed';
        notice.say(baseNotice());
    }

    function loadBaseMap() {
        var request = new XMLHttpRequest();
        request.open('GET', 'map/world-atlas/countries-110m.json');
        request.onload = function () {
            try {
                drawBaseMap(JSON.parse(request.responseText));
            } catch (error) {
                baseMapFailed();
            }
        };
        request.onerror = baseMapFailed;
        request.send();
    }

    // One small request tells whether the tile server is reachable; offline, the outlines stay
    // alone instead of hundreds of failed tile requests.
    function probeTiles() {
        var probe = new Image();
        probe.onload = function () {
            tileState = 'online';
            L.tileLayer(TILE_URL, { subdomains: 'abcd', maxZoom: 18, attribution: TILE_ATTRIBUTION }).addTo(map);
        };
        probe.onerror = function () {
            tileState = 'offline';
        };
        probe.src = TILE_PROBE;
    }

    // What the page holds, for the program's tests.
    function tavrickMapState() {
        var view = map.getBounds();
        return {
            points: lats.length,
            skipped: skipped,
            fits: series,
            labels: labelPane.childElementCount,
            baseMap: baseState,
            tiles: tileState,
            zoom: map.getZoom(),
            view: { south: view.getSouth(), west: view.getWest(), north: view.getNorth(), east: view.getEast() }
        };
    }

    // The points received, in order, for the program's tests.
    function tavrickMapPoints() {
        return lats.map(function (lat, i) {
            return { lat: lat, lng: lngs[i], name: names[i], show: shows[i] };
        });
    }

    window.addMarker = addMarker;
    window.fitBounds = fitBounds;
    window.tavrickMap = map;
    window.tavrickMapState = tavrickMapState;
    window.tavrickMapPoints = tavrickMapPoints;

    loadBaseMap();
    probeTiles();
}());
