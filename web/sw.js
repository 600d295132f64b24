// Keeps every file of the toy, so that after one visit it starts with the network off. The
// list and the build's version (self.PMP_FILES, self.PMP_VERSION) are written at the top of this
// script when scripts/web builds the page: a new build is a new script, which the browser takes
// as an update, and a new cache.
// The content of one density only, and the words of one language: the page registers this
// worker with the density its screen uses and the language it chose.
const QUERY = new URL(self.location).searchParams;
const DENSITY = QUERY.get("density") === "2" ? 2 : 1;
const LANGUAGE = /^[a-z]{2}$/.test(QUERY.get("language") || "") ? QUERY.get("language") : "en";
const CACHE = "pocket-melody-" + self.PMP_VERSION + "-" + DENSITY + "-" + LANGUAGE;
const PACKAGE = /^pocket-melody-(first|menu|rest|words-([a-z]{2}))(-2x)?\.(js|data)$/;
const KEPT = self.PMP_FILES.filter((file) => {
  const part = PACKAGE.exec(file);
  if (!part) return true;  // the page, the code, the manifest, the icons
  if (Boolean(part[3]) !== (DENSITY === 2)) return false;
  return !part[2] || part[2] === LANGUAGE;
});

// The page put every file it fetched into this cache as it came: the worker (registered once
// everything has come) fetches only what is not there yet, each again after a growing pause
// while it fails, so that the whole toy is kept. Past the HTTP cache: a file the browser kept
// from the build before would otherwise be kept as this build's.
async function keep(cache, file) {
  if (await cache.match(file)) return;
  for (let pause = 1; ; pause *= 2) {
    try {
      const response = await fetch(new Request(file, { cache: "reload" }));
      if (!response.ok) throw new Error(file + ": " + response.status);
      await cache.put(file, response);
      return;
    } catch (error) {
      if (pause > 16) throw error;  // the install fails; the page's next start tries again
      await new Promise((done) => setTimeout(done, pause * 1000));
    }
  }
}

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => Promise.all(KEPT.map((file) => keep(cache, file))))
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
