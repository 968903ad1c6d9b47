// Pop-up pages: whole HTML documents shown by the native UI pop-up over the page area.

// Text put into a pop-up page. The apostrophe too: file names can hold one, and attribute values
// stay safe whichever quote surrounds them.
const entities: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

export function escape_html(text: string): string {
  return text.replace(/[&<>"']/g, (c) => entities[c]);
}

export interface PopupTheme {
  accent: string;
  text: string;
  dim: string;
  surface: string;
  surfaceActive: string;
  border: string;
  bg: string;
}

const theme_properties: Record<keyof PopupTheme, [string, string]> = {
  accent: ["--accent", "#c9a227"],
  text: ["--text", "#ece6d6"],
  dim: ["--text-dim", "#9a9488"],
  surface: ["--surface", "rgba(255,255,255,.06)"],
  surfaceActive: ["--surface-active", "rgba(255,255,255,.16)"],
  border: ["--border", "rgba(255,255,255,.12)"],
  bg: ["--panel-bg", "rgba(20,18,16,.9)"],
};

// A colour goes into the page's style sheet as it stands, so one that could end its declaration,
// rule or style element (custom colours are typed by the user) takes the fallback.
function css_value(value: string, fallback: string): string {
  return value === "" || /[;{}<>"'\\]/.test(value) ? fallback : value;
}

// The live theme of the interface, read whenever a page is composed.
export function popup_theme(): PopupTheme {
  const style = typeof document === "undefined" ? null : getComputedStyle(document.documentElement);
  const out = {} as PopupTheme;
  for (const [name, [property, fallback]] of Object.entries(theme_properties)) {
    out[name as keyof PopupTheme] = css_value(style?.getPropertyValue(property).trim() ?? "", fallback);
  }
  return out;
}

// Losing the focus reports "close" a moment later, so a click in the interface closes the pop-up;
// Escape closes it at once.
const shell_script =
  "window.addEventListener('blur',function(){setTimeout(function(){location.href='kiv-ui://close'},60)});" +
  "window.addEventListener('keydown',function(e){if(e.key==='Escape'){e.preventDefault();location.href='kiv-ui://close'}});" +
  "window.addEventListener('load',function(){try{window.focus()}catch(e){}});";

// A control reports its action as a link: the engine follows a link to an address that doesn't
// parse ("open:" and an id, where a port would stand), while a script's navigation to it goes
// nowhere. Ids and verbs pass through the escape like any other text.
export const act = (action: string) => `href="kiv-ui://${escape_html(action)}"`;

// The card fills its view: the view is the pop-up's whole surface, and a shadow drawn past the
// card would be cut off at the view's edge, a grey band with a hard rim on a light page.
export function popup_shell(body: string, extra = "", theme: PopupTheme = popup_theme()): string {
  const t = theme;
  const style =
    `*{margin:0;padding:0;box-sizing:border-box;font-family:"Segoe UI",system-ui,sans-serif}` +
    `html,body{background:transparent;overflow:hidden;user-select:none;-webkit-user-select:none}` +
    `.card{position:fixed;inset:0;background:${t.bg};backdrop-filter:blur(30px) saturate(140%);` +
    `-webkit-backdrop-filter:blur(30px) saturate(140%);border:1px solid ${t.border};border-radius:16px;` +
    `color:${t.text};overflow:hidden}` +
    `.pad{padding:16px}` +
    `.row{display:flex;flex-direction:row;align-items:center;gap:10px}` +
    `.btn{cursor:pointer;border:none;outline:none;font-size:13px}` +
    `a{color:inherit;text-decoration:none}` +
    extra;
  return (
    `<!doctype html><html><head><meta charset="utf-8"><style>${style}</style></head>` +
    `<body><div class="card">${body}</div><script>${shell_script}</script></body></html>`
  );
}
