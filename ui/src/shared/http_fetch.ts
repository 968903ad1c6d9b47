import { invoke } from "../bridge/ipc";

// Outside requests of the interface (search suggestions, the AI panel) go through the shell's HTTP
// fetch, which sends them only to the hosts of its allow-list; a refused or failed request rejects
// with the shell's error text, as `fetch` rejects on a network error.

interface FetchAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  body: string; // base64
}

let next_rid = 1;

function to_base64(bytes: Uint8Array): string {
  let s = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(s);
}

function from_base64(text: string): Uint8Array<ArrayBuffer> {
  const s = atob(text);
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
  return out;
}

function abort_error(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException("The operation was aborted.", "AbortError");
}

// The body's bytes and the content type it implies, in the forms `fetch` accepts (text, form data,
// search parameters, blobs, buffers).
async function encode_body(method: string, body: BodyInit): Promise<{ bytes: Uint8Array; type: string | null }> {
  const request = new Request("https://body.invalid/", { method, body });
  return { bytes: new Uint8Array(await request.arrayBuffer()), type: request.headers.get("content-type") };
}

const NULL_BODY_STATUS = new Set([101, 103, 204, 205, 304]);

export async function http_fetch(input: string | URL, init: RequestInit = {}): Promise<Response> {
  const signal = init.signal ?? undefined;
  if (signal?.aborted) throw abort_error(signal);

  const method = (init.method ?? "GET").toUpperCase();
  // Headers built without a request's guard, so none of the caller's is dropped on the way.
  const headers = new Headers(init.headers);
  const args: Record<string, unknown> = { url: String(input), method };
  if (init.body !== undefined && init.body !== null) {
    const { bytes, type } = await encode_body(method, init.body);
    if (type && !headers.has("content-type")) headers.set("content-type", type);
    args.body = to_base64(bytes);
    args.bodyEncoding = "base64";
  }
  args.headers = [...headers.entries()];
  const rid = next_rid++;
  args.rid = rid;

  const answer = new Promise<FetchAnswer>((resolve, reject) => {
    const on_abort = () => {
      invoke("http.fetch_cancel", { rid }).catch(() => {});
      reject(abort_error(signal!));
    };
    signal?.addEventListener("abort", on_abort, { once: true });
    invoke<FetchAnswer>("http.fetch", args).then(resolve, reject).finally(() => {
      signal?.removeEventListener("abort", on_abort);
    });
  });

  const a = await answer;
  const body = NULL_BODY_STATUS.has(a.status) ? null : from_base64(a.body);
  const response = new Response(body, { status: a.status, statusText: a.statusText, headers: a.headers });
  Object.defineProperty(response, "url", { value: a.url });
  return response;
}
