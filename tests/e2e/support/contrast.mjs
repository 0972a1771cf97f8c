// Contrast of what the page has drawn: every text, icon, placeholder and field border
// against the colours behind it, by the WCAG 2 formula.

// Runs in the page; returns one entry per thing measured:
// { kind: "text" | "large text" | "icon" | "placeholder" | "border", ratio, need, what }.
const MEASURE = String.raw`
// Any colour the engine understands (rgb, color-mix results in oklab or color()), as 0-255
// channels and an alpha: drawn once over black and once over white, which gives both.
const canvas = document.createElement('canvas');
canvas.width = canvas.height = 1;
const pen = canvas.getContext('2d', { willReadFrequently: true });
const cache = new Map();
const parse = (text) => {
  if (!cache.has(text)) {
    const drawn = ['#000', '#fff'].map((ground) => {
      pen.globalCompositeOperation = 'copy';
      pen.fillStyle = ground;
      pen.fillRect(0, 0, 1, 1);
      pen.globalCompositeOperation = 'source-over';
      pen.fillStyle = text;
      pen.fillRect(0, 0, 1, 1);
      return pen.getImageData(0, 0, 1, 1).data;
    });
    const a = 1 - (drawn[1][0] - drawn[0][0]) / 255;
    const channel = (i) => (a > 0 ? Math.min(255, drawn[0][i] / a) : 0);
    cache.set(text, { r: channel(0), g: channel(1), b: channel(2), a });
  }
  return { ...cache.get(text) };
};
// Every colour a background image names, such as a gradient's stops.
const stops = (image) => [...image.matchAll(/(?:rgba?|oklab|oklch|color)\([^)]*\)/g)].map((m) => parse(m[0]));
const over = (top, bottom) => {
  const a = top.a + bottom.a * (1 - top.a);
  if (a === 0) return { r: 0, g: 0, b: 0, a: 0 };
  const mix = (k) => (top[k] * top.a + bottom[k] * bottom.a * (1 - top.a)) / a;
  return { r: mix('r'), g: mix('g'), b: mix('b'), a };
};
const luminance = ({ r, g, b }) => {
  const lin = (c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
};
const ratio = (a, b) => {
  const [x, y] = [luminance(a), luminance(b)];
  return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
};
const opacityOf = (el) => {
  let o = 1;
  for (let e = el; e; e = e.parentElement) o *= Number(getComputedStyle(e).opacity);
  return o;
};
// The colours an element stands on: its own and its ancestors' backgrounds laid over the
// page, one candidate per gradient stop.
const backdrops = (el) => {
  const layers = [];
  for (let e = el; e; e = e.parentElement) {
    const style = getComputedStyle(e);
    const colour = parse(style.backgroundColor);
    const image = stops(style.backgroundImage);
    if (image.length) { layers.push(image); break; }
    if (colour && colour.a > 0) { layers.push([colour]); if (colour.a === 1) break; }
  }
  let result = [{ r: 255, g: 255, b: 255, a: 1 }];
  if (!layers.length || layers.at(-1).every((c) => c.a < 1)) {
    result = [parse(getComputedStyle(document.body).backgroundColor)];
  }
  for (const layer of layers.reverse()) result = layer.flatMap((c) => result.map((below) => over(c, below)));
  return result;
};
const worst = (fg, el) => Math.min(...backdrops(el).map((bg) => ratio(over(fg, bg), bg)));
const shown = (el) => {
  const box = el.getBoundingClientRect();
  return box.width > 0 && box.height > 0 && getComputedStyle(el).visibility !== 'hidden';
};
const label = (el) => (el.tagName.toLowerCase() + ' ' + (el.textContent || el.getAttribute('placeholder') || el.getAttribute('aria-label') || '').trim().slice(0, 40)).trim();
// Inactive controls need no contrast; a faded element is measured as it is drawn.
const counts = (el) => shown(el) && !el.closest(':disabled');
// The engine gives no computed style of ::placeholder: the last rule for it that matches the
// field wins, its colour resolved in the theme in force.
const placeholderRules = [];
const collect = (rules) => {
  for (const rule of rules) {
    if (rule.cssRules) collect(rule.cssRules);
    if (!rule.selectorText || !rule.style?.color) continue;
    for (const part of rule.selectorText.split(',')) {
      if (part.includes('::placeholder')) placeholderRules.push([part.replace('::placeholder', '').trim() || '*', rule.style.color]);
    }
  }
};
for (const sheet of document.styleSheets) {
  try {
    collect(sheet.cssRules);
  } catch {
    // The web-font service's sheet cannot be read, and has no placeholder rule.
  }
}
const probe = document.createElement('span');
document.body.append(probe);
const placeholderColour = (el) => {
  const rule = placeholderRules.filter(([selector]) => el.matches(selector)).at(-1);
  probe.style.color = rule ? rule[1] : '';
  return getComputedStyle(probe).color;
};
const out = [];
for (const el of document.querySelectorAll('body *')) {
  if (!counts(el) || el.closest('svg')) continue;
  const style = getComputedStyle(el);
  const ownText = [...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
  if (ownText || (el.tagName === 'SELECT')) {
    const fg = parse(style.color);
    fg.a *= opacityOf(el);
    const need = parseFloat(style.fontSize) >= 18 ? 3 : 4.5;
    out.push({ kind: need === 3 ? 'large text' : 'text', ratio: worst(fg, el), need, what: label(el) });
  }
  if ((el.tagName === 'INPUT' || el.tagName === 'TEXTAREA') && el.placeholder && !el.value) {
    const fg = parse(placeholderColour(el));
    out.push({ kind: 'placeholder', ratio: worst(fg, el), need: 4.5, what: label(el) });
  }
  if (['INPUT', 'TEXTAREA', 'SELECT'].includes(el.tagName) && parseFloat(style.borderTopWidth) > 0) {
    const fg = parse(style.borderTopColor);
    out.push({ kind: 'border', ratio: worst(fg, el.parentElement), need: 3, what: label(el) });
  }
}
for (const svg of document.querySelectorAll('svg')) {
  if (!counts(svg)) continue;
  const fg = parse(getComputedStyle(svg).color);
  fg.a *= opacityOf(svg);
  out.push({ kind: 'icon', ratio: worst(fg, svg.parentElement), need: 3, what: 'icon in ' + label(svg.parentElement) });
}
probe.remove();
return out;
`;

export function measureContrast(driver) {
  return driver.executeScript(MEASURE);
}
