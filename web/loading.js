// The page's first script, and its smallest: it only watches the loading.
// A file of the page the site could not send (a script, the program's code
// or its pictures) is said at once in plain words, with what to try, where
// the picture would be; nothing is left loading for ever. The page's own
// script (tredici.js) says the rest once it runs.
"use strict";

window.trediciLoading = {
  failed: null,  // what could not be loaded, once something could not
  // Says why the program cannot start, once, in place of the picture.
  fail(what) {
    if (this.failed) return;
    this.failed = what;
    const program = document.body.dataset.program;
    const text = `${what} could not be loaded from the site, so ${program} cannot start. ` +
                 "Reload the page to try again; if it happens again, the site is missing the file.";
    const stage = document.getElementById("stage"), status = document.getElementById("status");
    if (stage) {
      const p = document.createElement("p");
      p.className = "message";
      p.textContent = text;
      stage.classList.add("failed");
      stage.replaceChildren(p);
    }
    if (status) status.textContent = text;
    if (window.tredici) window.tredici.status = -1;
  },
};

// A resource's load error does not bubble, but it passes the document on the way.
document.addEventListener("error", (e) => {
  const t = e.target;
  // (The picture converter, loaded only when a picture is chosen, says its own failure.)
  if (t instanceof HTMLScriptElement && t.getAttribute("src") !== document.body.dataset.converter)
    window.trediciLoading.fail(t.getAttribute("src"));
  else if (t instanceof HTMLLinkElement && t.rel === "stylesheet") console.warn(`${t.getAttribute("href")} could not be loaded`);
}, true);
