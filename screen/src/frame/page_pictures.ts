// The addresses of the page's own pictures. The build puts them into the document as one inert
// template beside the script (scripts/page_pictures.mjs); nothing of them is loaded or decoded
// until a picture is drawn from its address.

export const PAGE_PICTURES_ID = 'page-pictures';

// The data: address of the picture named by its path below the assets folder; empty when the
// document holds no such picture.
export function pagePicture(name: string, doc: Pick<Document, 'getElementById'> | undefined = globalThis.document): string {
  const template = doc?.getElementById(PAGE_PICTURES_ID) as HTMLTemplateElement | null | undefined;
  for (const img of template?.content?.querySelectorAll('img') ?? []) {
    if (img.dataset.name === name) return img.getAttribute('src') ?? '';
  }
  return '';
}
