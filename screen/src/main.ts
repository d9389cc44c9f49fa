import './frame/script_mark';
import './style/index.css';
import { mount } from 'svelte';
import App from './App.svelte';
import { shellGraphics } from './bridge/bridge';
import { startPage } from './frame/page_start';
import { markWhenPainted, startMark } from './frame/start_marks';
import { detectTier } from './map/tier';

const target = document.getElementById('app');
if (target) {
  mount(App, { target, props: { start: startPage({ probeRenderer: () => detectTier(undefined, shellGraphics()) }) } });
  startMark('mounted');
  markWhenPainted('first-frame');
}
