// Keeps every file of the toy, so that after one visit it starts with the network off. The
// list and the build's version (self.PMP_FILES, self.PMP_VERSION) are written at the top of this
// script when scripts/web builds the page: a new build is a new script, which the browser takes
// as an update, and a new cache.
// The pictures of one density only, and the words of one language: the page registers this
// worker with the density its screen uses and the language it chose.
const QUERY = new URL(self.location).searchParams;
const DENSITY = QUERY.get("density") === "2" ? 2 : 1;
const LANGUAGE = /^[a-z]{2}$/.test(QUERY.get("language") || "") ? QUERY.get("language") : "en";
const CACHE = "pocket-melody-" + self.PMP_VERSION + "-" + DENSITY + "-" + LANGUAGE;
const OTHER = DENSITY === 2 ? /^pocket-melody-pictures\./ : /^pocket-melody-pictures-2x\./;
const WORDS = "pocket-melody-words-" + LANGUAGE + (DENSITY === 2 ? "-2x" : "") + ".";
const KEPT = self.PMP_FILES.filter((file) => !OTHER.test(file) &&
  (!file.startsWith("pocket-melody-words-") || file.startsWith(WORDS)));

self.addEventListener("install", (event) => {
  // Past the HTTP cache: a file the browser kept from the build before would otherwise be kept
  // as this build's.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(KEPT.map((file) => new Request(file, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The cache first (the query string aside: ?trace is the same page), the network otherwise.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(event.request, { ignoreSearch: true }).then((hit) => hit || fetch(event.request))));
});
