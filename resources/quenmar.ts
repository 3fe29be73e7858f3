// Loaded by Pi from ~/.pi/agent/extensions when Quenmar starts a Pi session.
// It offers the local model Quenmar chose as the provider "quenmar".
import type { ExtensionAPI } from "@mariozechner/pi-coding-agent";

export default function (pi: ExtensionAPI) {
  const model = process.env.QUENMAR_PI_MODEL;
  const baseUrl = process.env.QUENMAR_PI_BASE_URL;
  if (!process.env.QUENMAR_PI || !model || !baseUrl) return;

  pi.registerProvider("quenmar", {
    name: "Quenmar",
    baseUrl,
    apiKey: "quenmar-local",
    api: "openai-completions",
    models: [
      {
        id: model,
        name: model,
        reasoning: false,
        input: ["text"],
        cost: { input: 0, output: 0, cacheRead: 0, cacheWrite: 0 },
        contextWindow: 32768,
        maxTokens: 4096,
      },
    ],
  });
}
