// Test peers on the tunnel's fixed port and the program installed beside a stand-in Xray.
import net from "node:net";
import { copyFileSync, existsSync, mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { buildDir, e2eBinary } from "./kiv.mjs";

export const SOCKS_PORT = 10808;
export const fakeXray = path.join(buildDir, "tests/bridge/fake_xray");

// A SOCKS5 server that remembers where every CONNECT request was meant to go, carries
// those for 127.0.0.1 and refuses all others: nothing leaves the machine.
export async function startGuardSocks() {
  const targets = [];
  const server = net.createServer((sock) => {
    let stage = 0;
    let buf = Buffer.alloc(0);
    const onData = (d) => {
      buf = Buffer.concat([buf, d]);
      if (stage === 0 && buf.length >= 2 && buf.length >= 2 + buf[1]) {
        buf = buf.subarray(2 + buf[1]);
        sock.write(Buffer.from([5, 0]));
        stage = 1;
      }
      if (stage !== 1 || buf.length < 5) return;
      let host, port;
      if (buf[3] === 1 && buf.length >= 10) {
        host = [...buf.subarray(4, 8)].join(".");
        port = buf.readUInt16BE(8);
      } else if (buf[3] === 3 && buf.length >= 7 + buf[4]) {
        host = buf.subarray(5, 5 + buf[4]).toString();
        port = buf.readUInt16BE(5 + buf[4]);
      } else return;
      stage = 2;
      targets.push(host);
      if (host !== "127.0.0.1") return sock.end(Buffer.from([5, 5, 0, 1, 0, 0, 0, 0, 0, 0]));
      sock.off("data", onData);
      const up = net.createConnection(port, "127.0.0.1", () => {
        sock.write(Buffer.from([5, 0, 0, 1, 127, 0, 0, 1, 0, 0]));
        sock.pipe(up).pipe(sock);
      });
      up.on("error", () => sock.destroy());
    };
    sock.on("data", onData);
    sock.on("error", () => {});
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(SOCKS_PORT, "127.0.0.1", resolve);
  });
  return {
    targets,
    close: () => {
      server.closeAllConnections?.();
      return new Promise((r) => server.close(r));
    },
  };
}

// The program as installed: the executable with the stand-in for Xray in resources/.
export function installWithFakeXray(root) {
  const dir = path.join(root, "install");
  mkdirSync(path.join(dir, "resources"), { recursive: true });
  const exe = path.join(dir, "kiv-e2e");
  copyFileSync(e2eBinary, exe);
  copyFileSync(fakeXray, path.join(dir, "resources/xray"));
  return exe;
}

// The program as installed without Xray, which Kiv doesn't ship: resources/ is there and empty.
export function installWithoutXray(root) {
  const dir = path.join(root, "install");
  mkdirSync(path.join(dir, "resources"), { recursive: true });
  const exe = path.join(dir, "kiv-e2e");
  copyFileSync(e2eBinary, exe);
  return exe;
}

// The stand-in's starts as it logged them ({program, config, pid, id}), oldest first.
export function xrayStarts(log) {
  if (!existsSync(log)) return [];
  return readFileSync(log, "utf8").trim().split("\n").filter(Boolean).map((l) => JSON.parse(l));
}

// Whether a process still runs (a zombie doesn't).
export function alive(pid) {
  try {
    process.kill(pid, 0);
    return !readFileSync(`/proc/${pid}/stat`, "utf8").includes(") Z ");
  } catch {
    return false;
  }
}
