// The browser's side of the web backend: the canvases of the displays and
// their DOM events. Every function here is proxied to the browser's main
// thread (`__proxy: 'sync'`), which owns the DOM; the program's threads call
// them and wait for the result. Events go the other way through
// tavik_web_event(), a C++ function that queues them for the window's
// thread; it is called on the main thread and never blocks for long.
//
// A display takes the first <canvas data-tavik-display> of the page that no
// display holds; without one it makes a canvas of class "tavik-display" in
// the element of id "tavik-displays", or at the end of the body.

mergeInto(LibraryManager.library, {
  $TavikWeb: {
    windows: {},
    nextId: 1,
    captions: [],  // [id, text] of the open windows, newest last

    // Event kinds, as platform::EventKind numbers them.
    kind: {move: 0, size: 1, paint: 2, close: 3, keyDown: 4, keyUp: 5, mouseMove: 6,
           buttonDown: 7, buttonUp: 8, wheel: 9, setCursor: 10, text: 11},

    modifiers: function(e) {
      return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
    },

    push: function(entry, kind, x, y, width, height, code, delta, modifiers) {
      _tavik_web_event(entry.window, kind, x, y, width, height, code, delta, modifiers);
    },

    ratio: function() {
      var r = window.devicePixelRatio;
      return r > 0 && isFinite(r) ? r : 1;
    },

    // One canvas pixel per device pixel: the CSS size is the canvas' own
    // divided by the device pixel ratio.
    fitStyle: function(entry) {
      var r = TavikWeb.ratio();
      entry.canvas.style.width = (entry.canvas.width / r) + 'px';
      entry.canvas.style.height = (entry.canvas.height / r) + 'px';
    },

    // The pointer in canvas pixels, from the CSS pixels of the event.
    position: function(entry, e) {
      var rect = entry.canvas.getBoundingClientRect();
      if (!(rect.width > 0) || !(rect.height > 0)) return null;
      return [Math.floor((e.clientX - rect.left) * entry.canvas.width / rect.width),
              Math.floor((e.clientY - rect.top) * entry.canvas.height / rect.height)];
    },

    listen: function(entry, target, type, handler, options) {
      target.addEventListener(type, handler, options);
      entry.listeners.push([target, type, handler, options]);
    },

    // The Fullscreen API grants a request only during a user's gesture: one
    // refused is asked again at the next click or key on the canvas.
    askFullscreen: function(entry) {
      if (!entry.fullscreen || document.fullscreenElement === entry.canvas) return;
      var c = entry.canvas;
      if (!c.requestFullscreen) return;
      try {
        c.requestFullscreen().then(function() { entry.fullscreenPending = false; },
                                   function() { entry.fullscreenPending = true; });
      } catch (error) {
        entry.fullscreenPending = true;
      }
    },

    gesture: function(entry) {
      if (entry.fullscreenPending) TavikWeb.askFullscreen(entry);
    },

    attach: function(entry) {
      var c = entry.canvas, K = TavikWeb.kind, push = TavikWeb.push, mods = TavikWeb.modifiers;
      var move = function(e) {
        var p = TavikWeb.position(entry, e);
        if (p) push(entry, K.mouseMove, p[0], p[1], 0, 0, 0, 0, mods(e));
      };
      // Buttons 1 left, 2 right, 4 middle, as the display counts them.
      var button = function(e) { return e.button === 0 ? 1 : e.button === 2 ? 2 : e.button === 1 ? 4 : 0; };
      TavikWeb.listen(entry, c, 'pointermove', move);
      TavikWeb.listen(entry, c, 'pointerdown', function(e) {
        // The default action would not move the focus here (the page's
        // text selection is kept off), so the canvas takes it.
        c.focus({preventScroll: true});
        TavikWeb.gesture(entry);
        try { c.setPointerCapture(e.pointerId); } catch (error) {}
        move(e);
        var b = button(e);
        if (b) push(entry, K.buttonDown, 0, 0, 0, 0, b, 0, mods(e));
        e.preventDefault();
      });
      TavikWeb.listen(entry, c, 'pointerup', function(e) {
        move(e);
        var b = button(e);
        if (b) push(entry, K.buttonUp, 0, 0, 0, 0, b, 0, mods(e));
        e.preventDefault();
      });
      // Left: the display reports the pointer as outside.
      TavikWeb.listen(entry, c, 'pointerleave', function(e) {
        if (e.buttons === 0) push(entry, K.mouseMove, -1, -1, 0, 0, 0, 0, mods(e));
      });
      TavikWeb.listen(entry, c, 'contextmenu', function(e) { e.preventDefault(); });
      // Wheels that scroll by pixels count 100 pixels a notch; the display
      // hears whole notches of 120, away from the user positive. A turn of
      // more than 32 notches at once counts as 32.
      TavikWeb.listen(entry, c, 'wheel', function(e) {
        e.preventDefault();
        if (!isFinite(e.deltaY)) return;
        var step = e.deltaMode === 0 ? 1.2 : e.deltaMode === 1 ? 40 : 120;
        entry.wheel = Math.max(-32 * 120, Math.min(32 * 120, entry.wheel - e.deltaY * step));
        while (entry.wheel >= 120 || entry.wheel <= -120) {
          var notch = entry.wheel > 0 ? 120 : -120;
          entry.wheel -= notch;
          push(entry, K.wheel, 0, 0, 0, 0, 0, notch, mods(e));
        }
      }, {passive: false});
      // keyCode is the Windows virtual-key code the display takes. A press
      // that types one character also types it as text.
      TavikWeb.listen(entry, c, 'keydown', function(e) {
        TavikWeb.gesture(entry);
        var m = mods(e);
        // A key held down repeats as more keydowns marked `repeat`; the
        // flag travels in the delta, which key events do not use.
        if (e.keyCode) push(entry, K.keyDown, 0, 0, 0, 0, e.keyCode, e.repeat ? 1 : 0, m);
        var k = e.key || '';
        var typed = (!e.ctrlKey || e.altKey) && !e.metaKey && !e.isComposing;
        if (typed && k.length > 0 && k.length <= 2) {
          var point = k.codePointAt(0);
          if (String.fromCodePoint(point) === k && point >= 32 && point !== 127)
            push(entry, K.text, 0, 0, 0, 0, point, 0, m);
        }
        // The browser keeps its own keys (reload, full screen, tools);
        // the rest would scroll the page or move the focus.
        if (!e.metaKey && e.keyCode !== 116 && e.keyCode !== 122 && e.keyCode !== 123) e.preventDefault();
      });
      TavikWeb.listen(entry, c, 'keyup', function(e) {
        if (e.keyCode) push(entry, K.keyUp, 0, 0, 0, 0, e.keyCode, 0, mods(e));
      });
      // The page going away is the user closing the window.
      TavikWeb.listen(entry, window, 'pagehide', function() {
        push(entry, K.close, 0, 0, 0, 0, 0, 0, 0);
      });
      // A canvas whose container says so follows the container's size,
      // which the display hears as a resize by the user.
      var container = c.parentElement;
      if (container && container.hasAttribute('data-tavik-resize') && window.ResizeObserver) {
        entry.resizeObserver = new ResizeObserver(function(records) {
          var box = records[records.length - 1].contentRect, r = TavikWeb.ratio();
          var w = Math.round(box.width * r), h = Math.round(box.height * r);
          if (w > 0 && h > 0 && (w !== c.width || h !== c.height))
            push(entry, K.size, 0, 0, w, h, 0, 0, 0);
        });
        entry.resizeObserver.observe(container);
      }
      // A new device pixel ratio (zoom, another screen) keeps one canvas
      // pixel per device pixel.
      var watchRatio = function() {
        if (!window.matchMedia) return;
        entry.ratioQuery = window.matchMedia('(resolution: ' + TavikWeb.ratio() + 'dppx)');
        entry.ratioHandler = function() {
          entry.ratioQuery.removeEventListener('change', entry.ratioHandler);
          TavikWeb.fitStyle(entry);
          watchRatio();
        };
        entry.ratioQuery.addEventListener('change', entry.ratioHandler);
      };
      watchRatio();
    },

    // A call that throws (a canvas the browser cannot make that large, a
    // page that took its canvas away) must still return: the thread that
    // asked waits for it. What failed is said once on the error stream.
    guard: function(name, body) {
      try {
        return body();
      } catch (error) {
        if (!TavikWeb.failed[name]) {
          TavikWeb.failed[name] = true;
          err('tavik: the web backend\'s ' + name + ' failed: ' + error);
        }
        return 0;
      }
    },
    failed: {},

    // Makes window `id`'s canvas, or none for a backdrop.
    make: function(id, windowPointer, captionPointer, width, height, visible, fullscreen, backdrop) {
      var entry = {window: windowPointer, listeners: [], wheel: 0, imageData: null, given: false,
                   fullscreen: !!fullscreen, fullscreenPending: false, backdrop: !!backdrop};
      TavikWeb.windows[id] = entry;
      // A backdrop behind a full-screen display has nothing to show: the
      // browser's full-screen view is its own black backdrop.
      if (backdrop) return id;
      var canvas = null;
      var offered = document.querySelectorAll('canvas[data-tavik-display]');
      for (var i = 0; i < offered.length; ++i) {
        if (!offered[i].tavikTaken) { canvas = offered[i]; entry.given = true; break; }
      }
      if (!canvas) {
        canvas = document.createElement('canvas');
        canvas.className = 'tavik-display';
        (document.getElementById('tavik-displays') || document.body).appendChild(canvas);
      }
      canvas.tavikTaken = true;
      canvas.tavikPresentTimes = [];
      canvas.tavikPresentMilliseconds = 0;
      canvas.tabIndex = 0;
      canvas.style.imageRendering = 'pixelated';
      canvas.style.outline = 'none';
      canvas.style.touchAction = 'none';
      canvas.width = width;
      canvas.height = height;
      entry.canvas = canvas;
      entry.context = canvas.getContext('2d', {alpha: false});
      entry.savedDisplay = canvas.style.display;
      if (!visible) canvas.style.display = 'none';
      TavikWeb.fitStyle(entry);
      var caption = UTF8ToString(captionPointer);
      canvas.setAttribute('aria-label', caption);
      TavikWeb.captions.push([id, caption]);
      TavikWeb.showCaption();
      TavikWeb.attach(entry);
      if (visible) TavikWeb.askFullscreen(entry);
      return id;
    },

    // Takes a window's listeners and canvas away: no event reaches its
    // window from now on.
    discard: function(id) {
      var entry = TavikWeb.windows[id];
      if (!entry) return;
      delete TavikWeb.windows[id];
      entry.listeners.forEach(function(l) { l[0].removeEventListener(l[1], l[2], l[3]); });
      if (entry.resizeObserver) entry.resizeObserver.disconnect();
      if (entry.ratioQuery) entry.ratioQuery.removeEventListener('change', entry.ratioHandler);
      TavikWeb.captions = TavikWeb.captions.filter(function(c) { return c[0] !== id; });
      TavikWeb.showCaption();
      if (!entry.canvas) return;
      if (document.fullscreenElement === entry.canvas && document.exitFullscreen) document.exitFullscreen().catch(function() {});
      // A canvas of the page stays, showing the last picture, for the next display.
      entry.canvas.tavikTaken = false;
      if (entry.given) entry.canvas.style.display = entry.savedDisplay;
      else entry.canvas.remove();
    },

    // The page's title is the newest display's caption, and the page's own
    // again once no display is open.
    showCaption: function() {
      var list = TavikWeb.captions;
      if (list.length) {
        if (TavikWeb.pageTitle === null) TavikWeb.pageTitle = document.title;
        document.title = list[list.length - 1][1];
      } else if (TavikWeb.pageTitle !== null) {
        document.title = TavikWeb.pageTitle;
        TavikWeb.pageTitle = null;
      }
    },
    pageTitle: null,
  },

  tavik_web_create__deps: ['$TavikWeb'],
  tavik_web_create__proxy: 'sync',
  tavik_web_create__sig: 'iiiiiiii',
  tavik_web_create: function(windowPointer, captionPointer, width, height, visible, fullscreen, backdrop) {
    var id = TavikWeb.nextId++;
    return TavikWeb.guard('create', function() {
      // Half made, the window is taken away again, so that no event reaches
      // a window that never learned its id.
      try {
        return TavikWeb.make(id, windowPointer, captionPointer, width, height, visible, fullscreen, backdrop);
      } catch (error) {
        TavikWeb.discard(id);
        throw error;
      }
    });
  },

  tavik_web_destroy__deps: ['$TavikWeb'],
  tavik_web_destroy__proxy: 'sync',
  tavik_web_destroy__sig: 'vi',
  tavik_web_destroy: function(id) {
    TavikWeb.guard('destroy', function() { TavikWeb.discard(id); });
  },

  tavik_web_show__deps: ['$TavikWeb'],
  tavik_web_show__proxy: 'sync',
  tavik_web_show__sig: 'vii',
  tavik_web_show: function(id, visible) {
    return TavikWeb.guard('show', function() {
      var entry = TavikWeb.windows[id];
      if (!entry || !entry.canvas) return;
      entry.canvas.style.display = visible ? entry.savedDisplay : 'none';
      if (visible) TavikWeb.askFullscreen(entry);
    });
  },

  tavik_web_set_size__deps: ['$TavikWeb'],
  tavik_web_set_size__proxy: 'sync',
  tavik_web_set_size__sig: 'viii',
  tavik_web_set_size: function(id, width, height) {
    return TavikWeb.guard('set_size', function() {
      var entry = TavikWeb.windows[id];
      if (!entry || !entry.canvas) return;
      // A canvas given a size is cleared: the next frame draws it again.
      entry.canvas.width = width;
      entry.canvas.height = height;
      TavikWeb.fitStyle(entry);
    });
  },

  tavik_web_set_caption__deps: ['$TavikWeb'],
  tavik_web_set_caption__proxy: 'sync',
  tavik_web_set_caption__sig: 'vii',
  tavik_web_set_caption: function(id, captionPointer) {
    return TavikWeb.guard('set_caption', function() {
      var entry = TavikWeb.windows[id];
      if (!entry || !entry.canvas) return;
      var caption = UTF8ToString(captionPointer);
      entry.canvas.setAttribute('aria-label', caption);
      TavikWeb.captions.forEach(function(c) { if (c[0] === id) c[1] = caption; });
      TavikWeb.showCaption();
    });
  },

  tavik_web_focus__deps: ['$TavikWeb'],
  tavik_web_focus__proxy: 'sync',
  tavik_web_focus__sig: 'vi',
  tavik_web_focus: function(id) {
    var entry = TavikWeb.windows[id];
    if (entry && entry.canvas) entry.canvas.focus({preventScroll: true});
  },

  tavik_web_set_cursor__deps: ['$TavikWeb'],
  tavik_web_set_cursor__proxy: 'sync',
  tavik_web_set_cursor__sig: 'vii',
  tavik_web_set_cursor: function(id, visible) {
    var entry = TavikWeb.windows[id];
    if (entry && entry.canvas) entry.canvas.style.cursor = visible ? '' : 'none';
  },

  // `pixels`: width x height RGBA bytes on the heap, copied into the
  // canvas' one ImageData (building one on shared memory is refused).
  tavik_web_present__deps: ['$TavikWeb'],
  tavik_web_present__proxy: 'sync',
  tavik_web_present__sig: 'viiii',
  tavik_web_present: function(id, pixels, width, height) {
    return TavikWeb.guard('present', function() {
      var entry = TavikWeb.windows[id];
      if (!entry || !entry.context) return;
      var began = performance.now();
      var image = entry.imageData;
      if (!image || image.width !== width || image.height !== height)
        image = entry.imageData = entry.context.createImageData(width, height);
      image.data.set(HEAPU8.subarray(pixels, pixels + width * height * 4));
      entry.context.putImageData(image, 0, 0);
      var c = entry.canvas, now = performance.now();
      c.tavikPresentMilliseconds += now - began;
      c.tavikPresentTimes.push(now);
      if (c.tavikPresentTimes.length > 10000) c.tavikPresentTimes.splice(0, 5000);
    });
  },

  tavik_web_device_pixel_ratio__deps: ['$TavikWeb'],
  tavik_web_device_pixel_ratio__proxy: 'sync',
  tavik_web_device_pixel_ratio__sig: 'd',
  tavik_web_device_pixel_ratio: function() { return TavikWeb.ratio(); },

  // The screen in device pixels: its width when `which` is 0, else its height.
  tavik_web_screen_size__deps: ['$TavikWeb'],
  tavik_web_screen_size__proxy: 'sync',
  tavik_web_screen_size__sig: 'ii',
  tavik_web_screen_size: function(which) {
    return TavikWeb.guard('screen_size', function() {
      var s = window.screen, r = TavikWeb.ratio();
      return Math.round((which === 0 ? s.width : s.height) * r);
    });
  },
});
