// The parts of the page's code that the build puts beside the script as inert text
// (scripts/page_parts.mjs), run when first needed: the part's text becomes a classic script
// element, which runs as soon as it is in the document, admitted by the hash of its text.

export const PAGE_PART_PREFIX = 'page-part-';

const ran = new WeakMap<Document, Map<string, unknown>>();

// The exports of the part `name`, which its script leaves in the global `global`; the part runs on
// the first call. Throws when the document carries no such part or its script did not run (a
// policy that refuses it): the caller's first use fails as a use of the part would.
export function pagePart<T>(name: string, global: string, doc: Document = document): T {
  const made = ran.get(doc) ?? new Map<string, unknown>();
  ran.set(doc, made);
  if (made.has(name)) return made.get(name) as T;
  const template = doc.getElementById(PAGE_PART_PREFIX + name) as HTMLTemplateElement | null;
  const code = template?.content?.textContent;
  if (!code) throw new Error(`the page carries no part ${name}`);
  const script = doc.createElement('script');
  script.textContent = code;
  doc.head.append(script);
  script.remove();
  const scope = (doc.defaultView ?? globalThis) as unknown as Record<string, unknown>;
  const exports = scope[global];
  if (exports === undefined) throw new Error(`the page part ${name} did not run`);
  made.set(name, exports);
  template?.remove();
  return exports as T;
}
