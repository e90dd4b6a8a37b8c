// The page every HTML document shares: its styles, the language control and the language
// script. Nothing is fetched; the script carries no workspace data and writes text only.
import { escapeHtml, safeColour } from "./escape";

export const DEFAULT_ACCENT = "#306950";

const BASE_STYLE = `
:root{--accent:#306950;--ink:#273b35;--muted:#6f7d72;--line:#e6ebe5;--bg:#f8f9f6}
*{box-sizing:border-box}
body{margin:0;background:var(--bg);color:var(--ink);font-family:"DM Sans",system-ui,sans-serif;font-size:16px;line-height:1.6}
h1,h2,h3{font-family:Manrope,system-ui,sans-serif;line-height:1.2;margin:0 0 8px}
.page{max-width:820px;margin:0 auto;padding:56px 28px 80px}
.eyebrow{color:var(--muted);font-size:13px;letter-spacing:.06em;text-transform:uppercase;margin-bottom:6px}
.outcome{color:var(--muted);margin:0 0 22px}
.card{background:#fff;border:1px solid var(--line);border-radius:14px;padding:24px 26px;margin-bottom:22px}
.card h2{font-size:18px}
.figures{display:flex;flex-wrap:wrap;gap:28px}
.figure b{display:block;font-size:30px;font-family:Manrope,system-ui,sans-serif;line-height:1.1}
.figure span{color:var(--muted);font-size:14px}
.bar{height:8px;border-radius:4px;background:var(--line);margin-top:18px;overflow:hidden}
.bar i{display:block;height:100%;width:var(--w,0%);background:var(--accent)}
ul.items{margin:0;padding-left:20px}
.chip{display:inline-block;font-size:12px;border-radius:10px;padding:1px 9px;margin-right:8px}
.chip.high{background:#faece7;color:#a0452c}
.chip.medium{background:#f7f0e2;color:#8a6520}
.chip.low{background:#eef1f3;color:#46525b}
.risk{margin:0 0 8px}
.muted{color:var(--muted)}
.foot{color:var(--muted);font-size:13px;margin-top:28px}
.lang{position:fixed;top:12px;right:12px;display:flex;gap:6px;align-items:center;font-size:12px;color:var(--muted);z-index:20}
.lang button{font:inherit;border:1px solid var(--line);background:#fff;color:var(--ink);border-radius:8px;padding:2px 9px;cursor:pointer}
.lang button[aria-pressed="true"]{background:var(--ink);color:#fff;border-color:var(--ink)}
@media print{body{background:#fff}.card{break-inside:avoid}.lang{display:none}}
`;

// Applies the stored or the browser's language to every label; a storage failure only means
// the choice is not remembered.
const LANGUAGE_SCRIPT = `(function(){
var KEY="zarn-doc-lang";
function stored(){try{return window.localStorage.getItem(KEY);}catch(e){return null;}}
function store(l){try{window.localStorage.setItem(KEY,l);}catch(e){}}
function apply(l){
document.documentElement.lang=l;
var els=document.querySelectorAll("[data-en]");
for(var i=0;i<els.length;i++){var v=els[i].getAttribute("data-"+l);if(v!==null)els[i].textContent=v;}
var bs=document.querySelectorAll(".lang button");
for(var j=0;j<bs.length;j++)bs[j].setAttribute("aria-pressed",bs[j].getAttribute("data-lang")===l?"true":"false");
}
var s=stored();
var nav=(navigator.language||"").toLowerCase();
apply(s==="en"||s==="es"?s:(nav.indexOf("es")===0?"es":"en"));
var bs=document.querySelectorAll(".lang button");
for(var k=0;k<bs.length;k++)bs[k].addEventListener("click",function(ev){ev.stopPropagation();var l=this.getAttribute("data-lang");store(l);apply(l);});
})();`;

/** A whole HTML page: the escaped title, the accent (a hex colour or the default), the body. */
export function documentShell(title: string, accent: unknown, body: string, extraStyle = "", extraScript = ""): string {
  const colour = safeColour(accent, DEFAULT_ACCENT);
  return [
    "<!doctype html>",
    '<html lang="en">',
    "<head>",
    '<meta charset="utf-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    `<title>${escapeHtml(title)}</title>`,
    `<style>${BASE_STYLE}:root{--accent:${colour}}${extraStyle}</style>`,
    "</head>",
    "<body>",
    '<div class="lang" role="group" aria-label="Language / Idioma"><span>Language / Idioma</span>' +
      '<button type="button" data-lang="en" aria-pressed="true">EN</button>' +
      '<button type="button" data-lang="es" aria-pressed="false">ES</button></div>',
    body,
    `<script>${LANGUAGE_SCRIPT}</script>`,
    extraScript ? `<script>${extraScript}</script>` : "",
    "</body>",
    "</html>",
    "",
  ].join("\n");
}
