import { render } from 'preact';
import { App } from './app.jsx';
import { applyTheme, readTheme } from './storage.js';
import './styles.css';

// Before the first frame, so the page never flashes the other theme. No command is
// sent at start: a freshly loaded page is always locked.
applyTheme(readTheme());
render(<App />, document.getElementById('root'));
