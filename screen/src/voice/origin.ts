// The voice service's address, fixed when the page is built (the same value goes into both
// content policies), and the rule for the media addresses that the service hands out.

declare const __KOVRA_VOICE_ORIGIN__: string | undefined;

export interface VoiceOrigin {
  https: string;
  wss: string;
}

export function voiceOrigin(https: string): VoiceOrigin {
  return { https, wss: `wss://${https.slice('https://'.length)}` };
}

export const BUILT_ORIGIN: VoiceOrigin = voiceOrigin(
  typeof __KOVRA_VOICE_ORIGIN__ === 'string' ? __KOVRA_VOICE_ORIGIN__ : 'https://voice.kovra.example',
);

// A media grant's address comes from the network. The page's policy only admits the voice
// service's own host, so anything else could not connect anyway; refusing it here gives a clear
// failure instead of a blocked socket. Answers null when the address may be used, else why not.
export function grantUrlProblem(url: string, origin: VoiceOrigin): string | null {
  let parsed: URL;
  let own: URL;
  try {
    parsed = new URL(url);
    own = new URL(origin.wss);
  } catch {
    return 'the media address is not a valid address';
  }
  if (parsed.protocol !== 'wss:') return 'the media address is not a wss address';
  if (parsed.username || parsed.password) return 'the media address carries credentials';
  if (parsed.hostname !== own.hostname || parsed.port !== own.port)
    return 'the media address is not on the voice service';
  return null;
}
