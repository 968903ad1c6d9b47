// The reference side of the differential test: parses cases with whatwg-url, the WHATWG
// URL Standard's reference implementation, and prints records in the shape url_json
// prints. Run directly, it reads one case a line on standard input.
import { createRequire } from "node:module";
import { createInterface } from "node:readline";

const require = createRequire(import.meta.url);
const whatwg = require("whatwg-url");
const decoder = new TextDecoder("utf-8");

function textOf(value) {
  if (value !== null && typeof value === "object") {
    return decoder.decode(Buffer.from(value.hex, "hex"));
  }
  return value;
}

export function parseCase(item) {
  let input;
  let baseText = null;
  if (Array.isArray(item)) {
    input = textOf(item[0]);
    if (item.length > 1 && item[1] !== null) {
      baseText = textOf(item[1]);
    }
  } else {
    input = textOf(item);
  }
  let baseURL;
  if (baseText !== null) {
    baseURL = whatwg.basicURLParse(baseText);
    if (baseURL === null) {
      return { failure: "base" };
    }
  }
  const url = whatwg.basicURLParse(input, { baseURL });
  if (url === null) {
    return { failure: "input" };
  }
  return {
    href: whatwg.serializeURL(url),
    scheme: url.scheme,
    username: url.username,
    password: url.password,
    host: url.host === null ? null : whatwg.serializeHost(url.host),
    port: url.port,
    path: whatwg.serializePath(url),
    query: url.query,
    fragment: url.fragment,
  };
}

if (process.argv[1] === new URL(import.meta.url).pathname) {
  const lines = createInterface({ input: process.stdin });
  for await (const line of lines) {
    let result;
    try {
      result = parseCase(JSON.parse(line));
    } catch (e) {
      result = { failure: "case", error: String(e) };
    }
    process.stdout.write(JSON.stringify(result) + "\n");
  }
}
