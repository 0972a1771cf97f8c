// A path on one line, cut at its start when too long, so that the folder's own name
// at its end stays visible. The text itself is unchanged.
export function PathText({ path, class: extra = '' }) {
  return (
    <div dir="rtl" title={path} class={`truncate text-left ${extra}`}>
      <bdi dir="ltr">{path}</bdi>
    </div>
  );
}
