// The analyser's map page functions: updateMap, getAddress, getDistance (and
// the batch form getDistances), Polylineclear, drawPolyline, addPolyLatLng.
// Every argument arrives as a string. The functions work without Leaflet and
// without the network (a page opened offline still measures distances and
// answers every call; its tiles just stay blank).
(function () {
  'use strict';
  var R = 6371000;  // metres
  var RAD = Math.PI / 180;
  var map = null, marker = null, routes = [], trips = [];
  var cache = {};          // reverse-geocoding answers by "lat,lon"
  var queue = [], busy = false, lastRequest = 0;

  function num(s) { return parseFloat(s); }

  if (typeof L !== 'undefined') {
    map = L.map('map', { preferCanvas: true }).setView([37.5665, 126.978], 13);
    L.tileLayer('https://tile.openstreetmap.org/{z}/{x}/{y}.png', {
      maxZoom: 19,
      attribution: '&copy; OpenStreetMap contributors'
    }).addTo(map);
  }

  window.updateMap = function (lat, lon) {
    var p = [num(lat), num(lon)];
    if (!map || isNaN(p[0]) || isNaN(p[1])) return;
    map.setView(p, map.getZoom());
    if (marker) marker.setLatLng(p); else marker = L.marker(p).addTo(map);
  };

  // Great-circle distance in metres (haversine, R = 6 371 000 m).
  window.getDistance = function (lat1, lon1, lat2, lon2) {
    var a1 = num(lat1) * RAD, a2 = num(lat2) * RAD;
    var dp = (num(lat2) - num(lat1)) * RAD, dl = (num(lon2) - num(lon1)) * RAD;
    var a = Math.sin(dp / 2) * Math.sin(dp / 2) +
            Math.cos(a1) * Math.cos(a2) * Math.sin(dl / 2) * Math.sin(dl / 2);
    if (isNaN(a)) return null;
    a = Math.min(Math.max(a, 0), 1);
    return 2 * R * Math.atan2(Math.sqrt(a), Math.sqrt(1 - a));
  };

  // Many steps in one call: [[lat1, lon1, lat2, lon2], ...] -> [metres, ...].
  window.getDistances = function (steps) {
    var out = new Array(steps.length);
    for (var i = 0; i < steps.length; ++i) {
      var s = steps[i];
      out[i] = window.getDistance(s[0], s[1], s[2], s[3]);
    }
    return out;
  };

  // Reverse geocoding is off unless the host turns it on (window.vxGeocoding =
  // true). Answers are cached; requests keep to one a second, the public
  // Nominatim service's limit. The answer of a first look-up arrives later:
  // it shows on the marker and is returned by the next call for the place.
  function pump() {
    if (busy || queue.length === 0) return;
    var wait = Math.max(0, lastRequest + 1100 - Date.now());
    busy = true;
    setTimeout(function () {
      var key = queue.shift();
      lastRequest = Date.now();
      var ll = key.split(',');
      fetch('https://nominatim.openstreetmap.org/reverse?format=jsonv2&lat=' +
            encodeURIComponent(ll[0]) + '&lon=' + encodeURIComponent(ll[1]))
        .then(function (r) { return r.ok ? r.json() : null; })
        .then(function (j) {
          if (j && typeof j.display_name === 'string') {
            cache[key] = j.display_name;
            // The service's answer is outside text: it goes into the popup
            // as text, never as markup (a string given to bindPopup would be
            // parsed as HTML).
            if (marker) {
              var text = document.createElement('div');
              text.className = 'vx-address';
              text.textContent = j.display_name;
              marker.bindPopup(text);
            }
          }
        })
        .catch(function () {})
        .then(function () { busy = false; pump(); });
    }, wait);
  }

  window.getAddress = function (lat, lon) {
    var key = lat + ',' + lon;
    if (Object.prototype.hasOwnProperty.call(cache, key)) return cache[key];
    if (window.vxGeocoding === true && queue.indexOf(key) < 0) {
      queue.push(key);
      pump();
    }
    return '';
  };

  window.Polylineclear = function () {
    for (var i = 0; i < routes.length; ++i) if (routes[i].line) routes[i].line.remove();
    routes = [];
  };

  window.drawPolyline = function () {
    var r = { points: [], line: null };
    if (map) r.line = L.polyline([], { color: '#d03030', weight: 4 }).addTo(map);
    routes.push(r);
  };

  window.addPolyLatLng = function (lat, lon, segment) {
    var r = routes[parseInt(segment, 10)];
    var p = [num(lat), num(lon)];
    if (!r || isNaN(p[0]) || isNaN(p[1])) return;
    r.points.push(p);
    // A day's route has thousands of points: the line is redrawn once, after
    // the calls of this round, rather than once per point.
    if (r.line && !r.pending) {
      r.pending = true;
      setTimeout(function () {
        r.pending = false;
        if (r.line) r.line.setLatLngs(r.points);
      }, 0);
    }
  };

  // Every trip of the period, coloured by speed (green slow, red fast), with a
  // legend: [{points: [[lat, lon, kmh], ...]}, ...].
  window.vxDrawTrips = function (list, maxKmh) {
    if (!map) return 0;
    for (var i = 0; i < trips.length; ++i) trips[i].remove();
    trips = [];
    var top = Math.max(1, maxKmh || 120);
    function colour(v) {
      var t = Math.min(1, Math.max(0, v / top));
      return 'hsl(' + Math.round(120 * (1 - t)) + ',80%,42%)';
    }
    // Consecutive steps of one colour band share a line.
    var n = 0;
    for (var k = 0; k < list.length; ++k) {
      var pts = list[k].points, run = [], band = -1;
      for (var j = 0; j + 1 < pts.length; ++j) {
        var b = Math.round(Math.min(1, Math.max(0, pts[j + 1][2] / top)) * 10);
        if (b !== band && run.length > 1) {
          trips.push(L.polyline(run, { color: colour(band * top / 10), weight: 3 }).addTo(map));
          ++n;
          run = [run[run.length - 1]];
        }
        if (run.length === 0) run.push([pts[j][0], pts[j][1]]);
        run.push([pts[j + 1][0], pts[j + 1][1]]);
        band = b;
      }
      if (run.length > 1) {
        trips.push(L.polyline(run, { color: colour(band * top / 10), weight: 3 }).addTo(map));
        ++n;
      }
    }
    if (!window.vxLegend) {
      window.vxLegend = L.control({ position: 'bottomleft' });
      window.vxLegend.onAdd = function () {
        var d = L.DomUtil.create('div');
        d.style.cssText = 'background:#fff;padding:4px 6px;font:12px sans-serif;border-radius:3px';
        d.innerHTML = '<span style="color:hsl(120,80%,42%)">&#9632;</span> 0 km/h &nbsp; ' +
                      '<span style="color:hsl(60,80%,42%)">&#9632;</span> ' + Math.round(top / 2) +
                      ' &nbsp; <span style="color:hsl(0,80%,42%)">&#9632;</span> ' + top + '+ km/h';
        return d;
      };
      window.vxLegend.addTo(map);
    }
    return n;
  };
})();
