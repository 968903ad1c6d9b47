// Differential test of src/url against whatwg-url, the WHATWG URL Standard's reference
// implementation. Feeds both the cases of corpus.txt and a deterministic set of generated
// ones, compares every field of the parsed records (href, scheme and host among them),
// and prints the agreement rates.
//
//   node differential.mjs <url_json binary> [--generated N] [--seed S] [--show N]
//
// Fails when a corpus case disagrees and is not listed in known-differences.txt, or when
// a generated case disagrees for any reason but the reference's own userinfo fault (see
// referenceUserinfoFault) or the two sides' Unicode versions (see unicodeVersionCodePoints).
// Exits 77 (a skip for CTest) when the reference's packages are not installed.
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const helper = args[0];
const generatedCount = Number(option("--generated", "4000"));
const seed = Number(option("--seed", "20240611"));
const show = Number(option("--show", "25"));

if (!existsSync(join(here, "reference", "node_modules", "whatwg-url"))) {
  console.log("SKIP: tests/url/reference/node_modules is missing; run scripts/install-deps.sh");
  process.exit(77);
}
if (!helper || !existsSync(helper)) {
  console.error(`url_json binary not found: ${helper}`);
  process.exit(2);
}
const { parseCase } = await import("./reference/parse.mjs");

function readCases(file) {
  return readFileSync(join(here, file), "utf8")
    .split("\n")
    .filter((line) => line.trim() !== "" && !line.startsWith("#"));
}

// A small deterministic generator (mulberry32), so every run checks the same cases.
function rng(state) {
  return () => {
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function generate(count) {
  const random = rng(seed);
  const pick = (list) => list[Math.floor(random() * list.length)];
  const schemes = ["http:", "https:", "HTTP:", "ws:", "wss:", "ftp:", "file:", "foo:", "mailto:",
    "data:", "javascript:", "blob:", "sc:", "a+b-c.d:", "", "", "1x:", "h\ttp:"];
  const slashes = ["//", "//", "", "/", "///", "\\\\", "/\\", "\\", " //"];
  const userinfo = ["", "", "", "user@", "user:pass@", ":@", "@", "u%40v@", "a b:c@d@", "ü:ö@",
    "user:p:w@", "x@y@"];
  const hosts = ["example.com", "EXAMPLE.COM", "localhost", "127.0.0.1", "0x7f.1", "0177.0.0.1",
    "2130706433", "192.168.0.257", "1.2.3.4.5", "0x100000000", "09", "foo.0x", "foo.09",
    "[::1]", "[1:0:0:0:0:0:0:1]", "[::ffff:192.168.0.1]", "[1::2::3]", "[::", "[0:0::0:0:8]",
    "bücher.de", "BÜCHER.de", "faß.de", "xn--zca.de", "xn--a.de", "xn--.com", "münchen",
    "例え.テスト", "a..b", "a.b.", ".", "", "%41.com", "%zz", "a%2Eb", "a b", "a<b", "a^b", "a|b",
    "exa_mple", "ex-ample", "-ex", "ab--cd", "ａｂｃ．ｃｏｍ", "mañana.com", "ÉCOLE.fr",
    "\u0661.com", "a\u200db", "\u00ad", "sub.example.com.", "127.1", "0.0.0.0", "4294967295",
    "4294967296", "[v1.x]", "[::1]:80", "1.2.3", "%31%32%37.1", "0xffffffff", "١٢٣"];
  const ports = ["", "", "", ":80", ":443", ":8080", ":0", ":65535", ":65536", ":", ":08", ":a",
    ":21", ":99999999999"];
  const paths = ["", "/", "/a/b/c", "/a/./b/../c", "/..", "/%2e%2E/x", "/a/%2e/b", "/c:/x",
    "/C|/x", "c:", "/a b/c", "/ü/é", "/a?b", "/x/y/", "\\a\\b", "/a//b", "/.//p", "/%zz",
    "/{}^`", "/a#", "/'\"<>", "/;a=b", "/~user", "/\u0000x", "/\u007f"];
  const queries = ["", "", "?", "?a=b&c=d", "?q=ü", "?'x'", "?a b", "?#", "?%ZZ", "?<>\""];
  const fragments = ["", "", "#", "#frag", "#a b", "#ü", "#`x`", "#%", "#?x"];
  const bases = [null, null, "http://example.com/dir/file?x#y", "file:///C:/dir/file",
    "https://user:pw@h.example:8443/a/b", "foo://h/p/q", "about:blank", "sc:/p/q", "file://host/share/x"];
  // Code points that exercise the host parser's UTS #46 steps and the percent-encode
  // sets: delimiters, controls, percent sequences, dots of other scripts, deviations,
  // joiners, combining marks, right-to-left letters, digits of other scripts, emoji.
  const noise = [".", "-", "%", "%2e", "%41", "%c3%bc", "%ff", "@", ":", "/", "\\", "?", "#", "[",
    "]", " ", "\t", "\u0000", "\u001f", "\u007f", "^", "|", "'", "\"", "<", ">", "`", "{", "}",
    "0", "1", "9", "0x", "a", "Z", "_", "~", "xn--", "\u3002", "\uff0e", "\uff61", "ß", "ς",
    "\u200c", "\u200d", "\u0301", "\u094d", "ü", "é", "ﬁ", "Ⅻ", "①", "\u05d0", "\u05d1",
    "\u0627", "\u0628", "\u0661", "\u06f1", "\u0915", "\u4e2d", "\u00ad", "\u200b", "\u2060",
    "\ufeff", "\u1e9e", "\u0130", "\u212a", "\uff21", "\uff10", "☃", "\u{1f600}", "\ufffd"];
  const mutate = (text) => {
    const points = Array.from(text);
    const edits = 1 + Math.floor(random() * 3);
    for (let e = 0; e < edits; ++e) {
      const at = Math.floor(random() * (points.length + 1));
      if (random() < 0.7 || points.length === 0) {
        points.splice(at, 0, pick(noise));
      } else {
        points.splice(Math.min(at, points.length - 1), 1);
      }
    }
    return points.join("");
  };
  const cases = [];
  for (let i = 0; i < count; ++i) {
    let host = pick(hosts);
    if (random() < 0.5) {
      host = mutate(host);
    }
    let input = pick(schemes) + pick(slashes) + pick(userinfo) + host + pick(ports) +
      pick(paths) + pick(queries) + pick(fragments);
    if (random() < 0.15) {
      input = mutate(input);
    }
    if (random() < 0.05) {
      input = " \t" + input + "\n ";
    }
    const base = pick(bases);
    let item = input;
    if (random() < 0.03) {
      // Raw bytes with ill-formed UTF-8 spliced in: both sides must replace them alike.
      const bad = [[0xff], [0xc3], [0xe2, 0x82], [0xed, 0xa0, 0x80], [0xf0, 0x28], [0xc0, 0xaf],
        [0xf4, 0x90, 0x80, 0x80], [0x80]];
      const bytes = Array.from(Buffer.from(input, "utf8"));
      bytes.splice(Math.floor(random() * (bytes.length + 1)), 0, ...pick(bad));
      item = { hex: Buffer.from(bytes).toString("hex") };
    }
    cases.push(JSON.stringify(base === null ? item : [item, base]));
  }
  return cases;
}

function runHelper(cases) {
  const result = spawnSync(helper, [], { input: cases.join("\n") + "\n", maxBuffer: 1 << 28 });
  if (result.status !== 0) {
    console.error(`url_json failed: ${result.stderr}`);
    process.exit(2);
  }
  return result.stdout.toString("utf8").trimEnd().split("\n").map((line) => JSON.parse(line));
}

const fields = ["href", "scheme", "username", "password", "host", "port", "path", "query",
  "fragment"];

function differs(ours, theirs) {
  if (ours.failure || theirs.failure) {
    return (ours.failure ?? null) !== (theirs.failure ?? null);
  }
  return fields.some((field) => ours[field] !== theirs[field]);
}

// whatwg-url 16.0.1 walks the userinfo buffer by UTF-16 code unit while counting code
// points, so a code point above U+FFFF before the '@' comes out as U+FFFD and the last
// characters are lost; the standard (and src/url) percent-encode each code point.
function referenceUserinfoFault(line, ours, theirs) {
  const item = JSON.parse(line);
  const input = Array.isArray(item) ? item[0] : item;
  return typeof input === "string" && /[\u{10000}-\u{10FFFF}][^/?#\\]*@/u.test(input) &&
    !ours.failure && !theirs.failure && theirs.href.includes("%EF%BF%BD") &&
    !ours.href.includes("%EF%BF%BD");
}

function inputText(line) {
  const item = JSON.parse(line);
  const input = Array.isArray(item) ? item[0] : item;
  return typeof input === "string" ? input : Buffer.from(input.hex, "hex").toString("utf8");
}

// src/url has ICU's UTS #46 table (ICU 72: Unicode 15), whatwg-url 16.0.1 that of tr46
// (Unicode 17), so a code point that Unicode assigned, or whose entry it changed, after
// version 15 parses differently. Of the given cases' non-ASCII code points, returns those
// on which the two sides disagree when the code point stands in a host of its own. A case
// is put down to them only when they are in it and the records differ in the host alone.
function unicodeVersionCodePoints(lines) {
  const points = [...new Set(lines.flatMap((line) => Array.from(inputText(line))))]
    .filter((c) => c.codePointAt(0) > 0x7f);
  const probes = points.flatMap((c) => [`http://${c}/`, `http://a${c}b/`]);
  if (probes.length === 0) {
    return new Set();
  }
  const ours = runHelper(probes.map((probe) => JSON.stringify(probe)));
  return new Set(points.filter((c, i) => [0, 1].some((k) =>
    differs(ours[2 * i + k], parseCase(probes[2 * i + k])))));
}

function compare(name, cases) {
  const ours = runHelper(cases);
  const mismatches = [];
  cases.forEach((line, i) => {
    const theirs = parseCase(JSON.parse(line));
    if (!differs(ours[i], theirs)) {
      return;
    }
    const referenceFault = referenceUserinfoFault(line, ours[i], theirs);
    mismatches.push({ line, ours: ours[i], theirs, referenceFault });
  });
  const versioned = unicodeVersionCodePoints(mismatches.map(({ line }) => line));
  for (const mismatch of mismatches) {
    const { ours, theirs } = mismatch;
    const hostAlone = ours.failure || theirs.failure ||
      fields.every((field) => field === "host" || field === "href" || ours[field] === theirs[field]);
    mismatch.unicodeVersion = !mismatch.referenceFault && hostAlone &&
      Array.from(inputText(mismatch.line)).some((c) => versioned.has(c));
  }
  const count = (key) => mismatches.filter((mismatch) => mismatch[key]).length;
  const notes = [];
  if (count("referenceFault") > 0) {
    notes.push(`${count("referenceFault")} whatwg-url's own userinfo fault`);
  }
  if (count("unicodeVersion") > 0) {
    notes.push(`${count("unicodeVersion")} a code point that Unicode 15 and 17 treat differently`);
  }
  const agreed = cases.length - mismatches.length;
  const rate = ((100 * agreed) / cases.length).toFixed(2);
  const note = notes.length > 0
    ? `; of the ${mismatches.length} that differ, ${notes.join(", ")}`
    : "";
  console.log(`${name}: ${agreed} of ${cases.length} agree (${rate} %)${note}`);
  return mismatches;
}

function report(list) {
  for (const { line, ours, theirs } of list.slice(0, show)) {
    console.log(`  case   ${line}\n  ours   ${JSON.stringify(ours)}\n  theirs ${JSON.stringify(theirs)}`);
  }
  if (list.length > show) {
    console.log(`  ... and ${list.length - show} more`);
  }
}

const known = new Set(readCases("known-differences.txt"));
const corpusMismatches = compare("corpus", readCases("corpus.txt"));
const unexpected = corpusMismatches.filter(({ line }) => !known.has(line));
const generatedMismatches = compare("generated", generate(generatedCount));

let failed = false;
if (unexpected.length > 0) {
  console.log(`corpus cases that disagree and are not known differences: ${unexpected.length}`);
  report(unexpected);
  failed = true;
}
const generatedUnexplained = generatedMismatches.filter(
  ({ referenceFault, unicodeVersion }) => !referenceFault && !unicodeVersion);
if (generatedUnexplained.length > 0) {
  console.log(`generated cases that disagree: ${generatedUnexplained.length}`);
  report(generatedUnexplained);
  failed = true;
}
process.exit(failed ? 1 : 0);
