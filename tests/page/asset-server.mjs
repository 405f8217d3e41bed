// Serves the start-page files exactly as the local asset origin answers
// them: status, headers and body come from the asset_dump tool.
import { execFileSync } from "node:child_process";
import { createServer } from "node:http";

export function loadAssets(dumpTool) {
  const dump = JSON.parse(execFileSync(dumpTool, { maxBuffer: 64 * 1024 * 1024, encoding: "utf8" }));
  return new Map(
    Object.entries(dump).map(([key, { status, headers, body }]) => [
      key,
      { status, headers, body: Buffer.from(body, "base64") },
    ]),
  );
}

// Listens on loopback; the page is opened under the asset host name, which
// Chromium resolves to loopback because it ends in ".localhost".
export async function startAssetServer(assets, host) {
  const server = createServer((request, response) => {
    const asset = assets.get(new URL(request.url, "http://unused").pathname);
    if (asset === undefined) {
      response.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
      return;
    }
    response.writeHead(asset.status, asset.headers.flat()).end(asset.body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    origin: `http://${host}:${server.address().port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
