// What every language's text table must match beyond TypeScript's own assignability.

// A settings section's title and its subtitle (possibly empty).
export type TitleAndSubtitle = readonly [title: string, subtitle: string];

export function titled(title: string, subtitle: string): TitleAndSubtitle {
  return [title, subtitle];
}

type Arity<F> = F extends (...args: infer A) => unknown ? A['length'] : never;

// TypeScript lets a function of fewer parameters stand for one of more; a translated builder that
// drops an argument would silently lose it, so such a builder turns into `never` here.
export type SameArity<T, U> = U extends (...args: never[]) => unknown
  ? [Arity<T>] extends [Arity<U>]
    ? [Arity<U>] extends [Arity<T>]
      ? T
      : never
    : never
  : U extends readonly unknown[]
    ? T
    : U extends object
      ? { [K in keyof U]: K extends keyof T ? SameArity<T[K], U[K]> : U[K] }
      : T;
